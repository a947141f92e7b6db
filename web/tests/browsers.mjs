// The three browser engines the web build is played in, each through its own automation
// protocol, behind one small page interface:
//   chromium   Debian's chromium, through the DevTools protocol (puppeteer-core)
//   firefox    Debian's firefox-esr, through WebDriver BiDi (puppeteer-core), in a window on a
//              virtual display (Xvfb): without a display it has no OpenGL, so no WebGL
//   webkit     WebKitGTK's MiniBrowser, through W3C WebDriver (WebKitWebDriver, plain HTTP),
//              on a virtual display (Xvfb)
// A page: evaluate(fn, ...args), waitFor(fn, options, ...args), goto(url), reload(),
// finger(x, y) -> {move(x, y), up()}, screenshot() (PNG), errors() (page errors and
// console.error lines so far, less those allowed with allowErrors(regexp)), close() (which
// fails when there were any).
// ZL_WEB_ENGINES=chromium,webkit picks engines (all three by default).
// On a busy machine WebKitGTK's driver now and then leaves a command unanswered or starts no
// browser: such a failure's message begins with `driverStall`, and web.sh runs a test file that
// failed only so once more, in WebKit alone (stalls.mjs tells them from faults of the game).
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import puppeteer from 'puppeteer-core';

export const allEngines = ['chromium', 'firefox', 'webkit'];
export const driverStall = 'the WebKit driver stalled:';
// What each engine's driver can do beyond the common interface.
export const can = {
  chromium: { fingers: 10, safeAreaInsets: true },
  firefox: { fingers: 10 },
  webkit: { fingers: 1 },  // WebKitGTK's driver has no touch input: the one finger is the mouse
};
export function enginesToTest() {
  const names = (process.env.ZL_WEB_ENGINES || allEngines.join(',')).split(',').filter(Boolean);
  for (const n of names) if (!allEngines.includes(n)) throw new Error(`ZL_WEB_ENGINES: no engine "${n}" (${allEngines.join(', ')})`);
  return names;
}

const miniBrowser = process.env.ZL_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const mobileUserAgent = 'Mozilla/5.0 (Linux; Android 14; Pixel) AppleWebKit/537.36 (KHTML, like Gecko) Chrome Mobile Safari/537.36';

// Records the page's errors where the protocol cannot report them (WebDriver classic):
// served in the page's head before any other script.
export const errorProbe = `<script>
window.__zlErrors = [];
addEventListener('error', function (e) {
  var stack = e.error && e.error.stack ? '\\n' + String(e.error.stack).split('\\n').slice(0, 12).join('\\n') : '';
  __zlErrors.push('page error: ' + (e.message || e.error) + stack);
});
addEventListener('unhandledrejection', function (e) { __zlErrors.push('unhandled rejection: ' + e.reason); });
(function () {
  var original = console.error;
  console.error = function () { __zlErrors.push('console.error: ' + Array.prototype.join.call(arguments, ' ')); return original.apply(console, arguments); };
})();
</script>`;

// Starts `engine` ('chromium', 'firefox' or 'webkit'); webgl: false turns WebGL off.
export async function launchBrowser(engine, { webgl = true } = {}) {
  if (engine === 'chromium') return launchPuppeteer(engine, webgl);
  if (engine === 'firefox') return launchPuppeteer(engine, webgl);
  if (engine === 'webkit') return new WebKitBrowser(webgl);
  throw new Error(`no browser engine "${engine}"`);
}

async function launchPuppeteer(engine, webgl) {
  const options = engine === 'chromium'
    ? {
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        // WebGL 2 on the CPU where there is no GPU.
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
          ...(webgl ? [] : ['--disable-webgl'])],
      }
    : {
        browser: 'firefox',
        executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
        extraPrefsFirefox: {
          // Touch events, and a stand-in sound device (the machine may have none; without a
          // device the page's sound never starts).
          'dom.w3c_touch_events.enabled': 1, 'media.cubeb.force_mock_context': true,
          ...(webgl ? {} : { 'webgl.disabled': true }),
        },
      };
  const x = engine === 'firefox' ? await virtualDisplay() : null;
  const browser = await puppeteer.launch({
    headless: !x, protocolTimeout: 600_000, ...options, ...(x && { env: { ...process.env, DISPLAY: x.name } }),
  });
  return {
    engine,
    version: await browser.version(),
    pid: browser.process()?.pid,
    newPage: async (screen) => {
      const page = await browser.newPage();
      const wrapped = new PuppeteerPage(engine, page);
      if (engine === 'chromium') await page.emulate({ viewport: screen, userAgent: mobileUserAgent });
      else await page.setViewport({ width: screen.width, height: screen.height, deviceScaleFactor: screen.deviceScaleFactor });
      return wrapped;
    },
    close: () => browser.close(),
  };
}

// Polls `fn` in the page until it returns something truthy; returns that. A page between two
// documents (navigating) is polled again.
async function poll(page, fn, { timeout = 30_000, polling = 100 } = {}, args) {
  const deadline = Date.now() + timeout;
  for (let last = '';;) {
    try {
      const value = await page.evaluate(fn, ...args);
      if (value) return value;
    } catch (e) {
      if (!/context was destroyed|navigat|detached/i.test(e.message)) throw e;
      last = ` (last: ${e.message})`;
    }
    if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${fn.toString().slice(0, 120)}${last}`);
    await new Promise((r) => setTimeout(r, polling));
  }
}

class PuppeteerPage {
  constructor(engine, page) {
    this.engine = engine;
    this.page = page;
    this.seen = [];
    page.on('pageerror', (e) => this.seen.push(`page error: ${e.message}`));
    page.on('console', (m) => { if (m.type() === 'error') this.seen.push(`console.error: ${m.text()}`); });
  }
  evaluate(fn, ...args) { return this.page.evaluate(fn, ...args); }
  waitFor(fn, options, ...args) { return poll(this, fn, options, args); }
  async goto(url) { await this.page.goto(url); }
  async reload() { await this.page.reload(); }
  async finger(x, y) {
    const handle = await this.page.touchscreen.touchStart(x, y);
    return { move: (mx, my) => handle.move(mx, my), up: () => handle.end() };
  }
  screenshot() { return this.page.screenshot({ type: 'png' }).then((b) => Buffer.from(b)); }
  allowErrors(pattern) { this.allowed = pattern; }
  async errors() { return this.seen.filter((e) => !this.allowed?.test(e)); }
  async close() {
    const errors = await this.errors();
    await this.page.close();
    if (errors.length) throw new Error(`the page reported errors:\n${errors.join('\n')}`);
  }
}

// A free TCP port on 127.0.0.1.
function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// A virtual X display for the browsers that need one, started with the first of them and
// ended with the process (it does not keep the process alive). Without -noreset the server
// resets as the last browser leaves, and a browser that opens just then finds no display.
let display = null;
function virtualDisplay() {
  if (display) return display;
  display = new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    xvfb.stderr.on('data', (d) => { err += d; });
    xvfb.stdio[3].on('data', (d) => {
      out += d;
      if (!out.includes('\n')) return;
      xvfb.stderr.unref();
      xvfb.stdio[3].unref();
      xvfb.removeAllListeners('exit');
      xvfb.unref();
      resolve({ name: `:${out.trim()}`, process: xvfb });
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb stopped (${code}): ${err.trim()}`)));
    process.once('exit', () => xvfb.kill());
  });
  return display;
}

class WebKitBrowser {
  constructor(webgl) {
    this.engine = 'webkit';
    this.webgl = webgl;
    this.sessions = new Set();
    this.ready = this.start();
  }
  async start() {
    const x = await virtualDisplay();
    const port = await freePort();
    // One session at a time: a page a failed test left open gives way to the next.
    this.driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1', '--replace-on-new-session'],
      { env: { ...process.env, DISPLAY: x.name, GDK_BACKEND: 'x11' }, stdio: ['ignore', 'ignore', 'inherit'] });
    this.url = `http://127.0.0.1:${port}`;
    for (const deadline = Date.now() + 10_000; ;) {
      try {
        const status = await (await fetch(`${this.url}/status`)).json();
        if (status.value?.ready) break;
      } catch { /* not listening yet */ }
      if (Date.now() > deadline) throw new Error(`${driverStall} WebKitWebDriver did not start`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  async command(method, path, body, timeout = 120_000) {
    const what = `WebDriver ${method} ${path.replace(/^\/session\/[^/]+/, '')}`;
    let res;
    try {
      res = await fetch(this.url + path, {
        method, headers: { 'Content-Type': 'application/json; charset=utf-8' }, body: body ? JSON.stringify(body) : undefined,
        signal: AbortSignal.timeout(timeout),
      });
    } catch (e) {
      const sent = `${what} ${JSON.stringify(body ?? '').slice(0, 200)}`;
      if (e.name === 'TimeoutError') throw new Error(`${driverStall} ${sent} left unanswered for ${timeout / 1000} s`);
      throw new Error(`${sent}: ${e.message}`);
    }
    const json = await res.json();
    if (json.value && json.value.error) throw new Error(`${what}: ${json.value.error}: ${json.value.message}`);
    return json.value;
  }
  async newPage(screen) {
    await this.ready;
    const args = ['--automation', ...(this.webgl ? [] : ['--enable-webgl=false'])];
    const capabilities = { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowser, args } } };
    // A MiniBrowser that dies as it starts leaves the driver waiting: one more try with a fresh one.
    const session = () => this.command('POST', '/session', { capabilities }, 45_000);
    const created = await session().catch(session).catch((e) => {
      throw e.message.startsWith(driverStall) ? e : new Error(`${driverStall} no session started: ${e.message}`);
    });
    this.version ||= `MiniBrowser (WebKitGTK) ${created.capabilities.browserVersion}`;
    const page = new WebKitPage(this, created.sessionId);
    this.sessions.add(page);
    await page.command('POST', '/timeouts', { script: 600_000, pageLoad: 120_000 });
    await page.command('POST', '/window/rect', { width: screen.width, height: screen.height });
    return page;
  }
  async close() {
    for (const page of this.sessions) await page.end().catch(() => {});
    this.driver?.kill();
  }
}

class WebKitPage {
  constructor(browser, id) {
    this.engine = 'webkit';
    this.browser = browser;
    this.id = id;
    this.earlier = [];  // errors of the documents this page left
  }
  command(method, path, body) { return this.browser.command(method, `/session/${this.id}${path}`, body); }
  evaluate(fn, ...args) {
    return this.command('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args });
  }
  waitFor(fn, options, ...args) { return poll(this, fn, options, args); }
  async keepErrors() { this.earlier.push(...await this.documentErrors()); }
  async documentErrors() {
    return (await this.evaluate(() => (window.__zlErrors ? window.__zlErrors.slice() : []))) || [];
  }
  async goto(url) {
    await this.keepErrors().catch(() => {});
    await this.command('POST', '/url', { url });
  }
  async reload() {
    await this.keepErrors().catch(() => {});
    await this.command('POST', '/refresh', {});
  }
  async finger(x, y) {
    if (this.pressed) throw new Error('the WebKitGTK driver has one finger, the mouse');
    const act = (actions) => this.command('POST', '/actions',
      { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
    await act([{ type: 'pointerMove', x: Math.round(x), y: Math.round(y) }, { type: 'pointerDown', button: 0 }]);
    this.pressed = true;
    return {
      move: (mx, my) => act([{ type: 'pointerMove', x: Math.round(mx), y: Math.round(my) }]),
      up: async () => { await act([{ type: 'pointerUp', button: 0 }]); this.pressed = false; },
    };
  }
  async screenshot() { return Buffer.from(await this.command('GET', '/screenshot'), 'base64'); }
  allowErrors(pattern) { this.allowed = pattern; }
  async errors() { return [...this.earlier, ...await this.documentErrors()].filter((e) => !this.allowed?.test(e)); }
  async end() {
    this.browser.sessions.delete(this);
    await this.command('DELETE', '');
  }
  async close() {
    const errors = await this.errors();
    await this.end();
    if (errors.length) throw new Error(`the page reported errors:\n${errors.join('\n')}`);
  }
}
