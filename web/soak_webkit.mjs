// Loads the game in WebKitGTK's MiniBrowser again and again, the ways a player does, and stops
// at the first fault (a trap, a page error, a stopped or stuck game) with what the page said:
//   ZL_WEB_BUILD=build-web-names node web/soak_webkit.mjs [--loads N] [--seed S] [--per-session K]
//     [--kinds plain,reload,...]
// Each load is one of (in turn, the waits drawn from the seed; all kinds unless told):
//   plain    the game's first screen for a moment
//   reload   the built-in player for a few seconds, then a reload mid-play
//   hide     the page hidden (as when the player switches apps) and shown again mid-play, a tap
//   resize   the window resized twice mid-play
//   back     another load of the game, then the browser's back button (the first page comes
//            back from the back-forward cache and starts again from the newer saved game)
// Every K loads (20 unless told) the browser session ends and a new one starts. Ctrl-C (or
// SIGTERM) stops after the load under way and prints the count so far.
// A build whose wasm keeps its function names, so that a trap's stack names them:
//   emcmake cmake -S . -B build-web-names --preset web -DZL_WEB_LIBS="$(web/build-libs.sh | tail -n1)" \
//     -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs && cmake --build build-web-names
// (after ./web.sh --test installed emscripten, the browser and its driver). Not part of the tests.
import { firstFrame, phone, playFor, startBrowser } from './tests/phone.mjs';

const args = process.argv.slice(2);
const text = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const option = (name, fallback) => Number(text(name, fallback));
const loads = option('--loads', 300), perSession = option('--per-session', 20);
let seed = option('--seed', Date.now() % 100000);
// A small deterministic generator (the same seed, the same waits).
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
const between = (lo, hi) => lo + (hi - lo) * random();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const autoplay = `?--autoplay&--screen=${phone.width}x${phone.height}`;
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// The built-in player's game, played for a while (between lo and hi seconds of game time).
async function playing(page, run, lo, hi, query = '') {
  await page.goto(run.base + autoplay + query);
  await firstFrame(page);
  await playFor(page, between(lo, hi));
}

const kinds = {
  async plain(page, run) {
    await page.goto(run.base + '?--seed=' + Math.floor(between(1, 1000)));
    await firstFrame(page);
    await playFor(page, between(0.2, 2));
  },
  async reload(page, run) {
    await playing(page, run, 1, 15);
    await page.reload();
    await firstFrame(page);
    await playFor(page, between(0.2, 2));
  },
  async hide(page, run) {
    await playing(page, run, 1, 8);
    await setHidden(page, true);
    await sleep(between(100, 1500));
    await setHidden(page, false);
    const finger = await page.finger(206, 420);
    await finger.up();
    await playFor(page, between(0.5, 3));
  },
  async resize(page, run) {
    await playing(page, run, 1, 6);
    await page.command('POST', '/window/rect', { width: Math.round(between(300, 700)), height: Math.round(between(400, 950)) });
    await playFor(page, between(0.3, 2));
    await page.command('POST', '/window/rect', { width: phone.width, height: phone.height });
    await playFor(page, between(0.3, 2));
  },
  async back(page, run) {
    await playing(page, run, 1, 8);
    await playing(page, run, 1, 5, '&--seed=' + Math.floor(between(1, 1000)));
    await page.command('POST', '/back', {});
    // Back from the cache the page reloads itself; either way a game plays on.
    await sleep(500);
    await firstFrame(page);
    await playFor(page, between(0.5, 2));
  },
};

const chosen = text('--kinds', Object.keys(kinds).join(',')).split(',');
for (const k of chosen) if (!kinds[k]) throw new Error(`--kinds: no kind "${k}" (${Object.keys(kinds).join(', ')})`);

// What went wrong on the page, or null: its errors, its problem message, a game that stopped.
async function fault(page) {
  const errors = await page.errors();
  if (errors.length) return errors.join('\n');
  const state = await page.evaluate(() => ({
    problem: document.getElementById('problem').hidden ? null : document.getElementById('problem-text').textContent,
    frames: window.Module && Module.zlRunning ? JSON.parse(Module.ccall('zl_clock_json', 'string')).frames : -1,
  }));
  if (state.problem) return `the page says: ${state.problem}`;
  if (state.frames < 0) return 'the game is not running';
  return null;
}

console.log(`soak: ${loads} loads (${chosen.join(', ')}), seed ${seed}, a new session every ${perSession}`);
let stopping = false;
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => { stopping = true; });
const run = await startBrowser('webkit');
let page = null, done = 0, failed = null;
const counts = Object.fromEntries(chosen.map((k) => [k, 0]));
const started = Date.now();
try {
  for (; done < loads && !failed && !stopping; done++) {
    if (done % perSession === 0) {
      if (page) await page.end();
      page = await run.browser.newPage(phone);
    }
    const kind = chosen[done % chosen.length];
    try {
      await kinds[kind](page, run);
      failed = await fault(page);
    } catch (e) {
      failed = `${e.message}\n${await fault(page).catch((f) => f.message) || ''}`;
    }
    counts[kind]++;
    if (failed) console.log(`load ${done + 1} (${kind}) failed:\n${failed}`);
    else if ((done + 1) % 10 === 0) console.log(`${done + 1} loads clean (${((Date.now() - started) / 60000).toFixed(1)} min)`);
  }
} finally {
  await page?.end().catch(() => {});
  await run.close();
}
console.log(`soak: ${failed ? done - 1 : done} clean loads of ${done} (${Object.entries(counts).map(([k, n]) => `${k} ${n}`).join(', ')})` +
  ` in ${((Date.now() - started) / 60000).toFixed(1)} min`);
process.exit(failed ? 1 : 0);
