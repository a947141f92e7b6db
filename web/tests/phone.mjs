// The built page on an emulated phone with a touch screen, in any of the three engines
// (browsers.mjs).
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { serve } from '../serve.mjs';
import { errorProbe, launchBrowser } from './browsers.mjs';

export const phone = { width: 412, height: 915, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true };

// Serves the build and starts the browser `engine`; close() ends both. Options: webgl.
// site: the folder to serve (the build's site/ unless told).
export async function startBrowser(engine = 'chromium', options = {}, site = null) {
  const dir = process.env.ZL_WEB_BUILD;
  if (!dir) throw new Error('ZL_WEB_BUILD must name the web build folder (./web.sh --test sets it)');
  // WebDriver classic reports no page errors: the page records them itself.
  const server = await serve(site || join(dir, 'site'), { headScript: engine === 'webkit' ? errorProbe : '' });
  const browser = await launchBrowser(engine, options);
  const base = `http://127.0.0.1:${server.address().port}/`;
  return { engine, browser, base, server, close: async () => { await browser.close(); server.close(); } };
}

// Opens the game (query: "?--autoplay" and kin) on a phone's screen and waits for its first
// frame (`beforeLoad(page)` runs before it loads).
export async function openGame(run, url, screen = phone, beforeLoad = async () => {}) {
  const page = await run.browser.newPage(screen);
  await beforeLoad(page);
  await page.goto(url);
  await firstFrame(page);
  return page;
}

// Waits for the game's first frame on the page.
export function firstFrame(page, timeout = 60_000) {
  return page.waitFor(() => window.Module && Module.zlFirstFrameMs, { timeout });
}

export const call = (page, name, ...args) =>
  page.evaluate((n, a) => Module.ccall(n, 'string', a.map(() => 'string'), a), name, args).then(JSON.parse);
// A stored integer, or `fallback` when the store has no such key.
export const storeInt = (page, key, fallback = -1) =>
  page.evaluate((k, f) => Module.ccall('zl_store_int', 'number', ['string', 'number'], [k, f]), key, fallback);
export const node = (page, path) => call(page, 'zl_node_json', path);

// Waits until the game has played `seconds` more of game time.
export async function playFor(page, seconds) {
  const start = (await call(page, 'zl_clock_json')).time;
  await page.waitFor((t) => JSON.parse(Module.ccall('zl_clock_json', 'string')).time >= t,
    { timeout: (seconds * 4 + 20) * 1000 }, start + seconds);
}

// Where the game shows a rectangle of its screen (pixels from the bottom left) on the
// canvas: the screen is fitted into it, centred, and keeps a portrait shape.
export async function shownRect(page, [x, y, w, h]) {
  const { screen: [sw, sh] } = await call(page, 'zl_clock_json');
  const [cw, ch] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  const scale = Math.min(cw / sw, ch / sh);
  const x0 = Math.floor((cw - sw * scale) / 2), y0 = Math.floor((ch - sh * scale) / 2);
  return [x0 + x * scale, y0 + y * scale, w * scale, h * scale];
}

// The page as shown, as RGBA pixels at the device's resolution.
export async function screenPixels(page) {
  return decodePng(await page.screenshot());
}

// A PNG of 8-bit RGB or RGBA, not interlaced (what chromium writes).
export function decodePng(png) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos), type = png.toString('ascii', pos + 4, pos + 8), data = png.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || (data[9] !== 2 && data[9] !== 6) || data[12] !== 0) throw new Error('unexpected PNG format');
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat)), stride = width * channels, out = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(stride), line = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    raw.copy(line, 0, y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predictor) & 255;
    }
    line.copy(prev);
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) out[(y * width + x) * 4 + k] = line[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
  }
  return { width, height, data: out };
}

// Pixels within `tolerance` (0..1 per channel) of `color` ([r, g, b], 0..1) in a rectangle
// of the canvas in pixels from the bottom left, as the native rendering test counts.
export function count(img, [rx, ry, rw, rh], color, tolerance = 0.08) {
  let n = 0;
  const top = Math.max(0, Math.round(img.height - ry - rh)), bottom = Math.min(img.height, Math.round(img.height - ry));
  for (let y = top; y < bottom; y++) {
    for (let x = Math.max(0, Math.round(rx)); x < Math.min(img.width, Math.round(rx + rw)); x++) {
      const i = (y * img.width + x) * 4;
      if (color.every((c, k) => Math.abs(img.data[i + k] / 255 - c) < tolerance)) n++;
    }
  }
  return n;
}
