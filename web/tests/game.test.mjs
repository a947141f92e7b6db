// The web build played in headless chromium on an emulated phone (412 x 915 CSS pixels at a
// device pixel ratio of 2.6, touch screen).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { call, count, node, openGame, phone, playFor, screenPixels, shownRect, startBrowser, storeInt, touch } from './phone.mjs';

const hud = 'App/GameHole/GameView/GameUI/UI/Canvas/Size/';
const hole = 'App/GameHole/GameView/Stages/Hole';
let run;
before(async () => { run = await startBrowser(); });
after(async () => { await run?.close(); });

const distance = (a, b) => Math.hypot(a[0] - b[0], a[2] - b[2]);

test('the page fills the phone screen, and its first frames show the stage and the HUD', async () => {
  const page = await openGame(run.browser, run.base);
  await playFor(page, 0.5);
  const layout = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return {
      css: [r.left, r.top, r.width, r.height],
      pixels: [Module.canvas.width, Module.canvas.height],
      scrolls: document.scrollingElement.scrollHeight > innerHeight || document.scrollingElement.scrollWidth > innerWidth,
      loading: getComputedStyle(document.getElementById('loading')).display,
    };
  });
  assert.deepEqual(layout.css, [0, 0, phone.width, phone.height]);
  // The canvas has a pixel for each of the device's (within rounding).
  [phone.width, phone.height].forEach((v, i) => assert.ok(Math.abs(layout.pixels[i] - v * phone.deviceScaleFactor) <= 1, `${layout.pixels}`));
  assert.equal(layout.scrolls, false);
  assert.equal(layout.loading, 'none');

  const img = await screenPixels(page);
  [img.width, img.height].forEach((v, i) => assert.ok(Math.abs(v - layout.pixels[i]) <= 1, `screenshot ${img.width}x${img.height}`));
  const screen = [0, 0, img.width, img.height];
  const area = img.width * img.height;
  // The stage: much sand-coloured floor and the hole's dark opening.
  assert.ok(count(img, screen, [0.953, 0.89, 0.765], 0.12) > area / 8, 'sand floor');
  assert.ok(count(img, screen, [0.02, 0.02, 0.04], 0.05) > area / 1300, 'the hole');
  // The shop's three buttons in their colours, inside their rectangles, and the coin counter's ink.
  for (const [name, color] of [['ButtonTimerUpgrade', [0.259, 0.647, 0.961]], ['ButtonSizeUpgrade', [0.4, 0.733, 0.416]],
    ['ButtonSpeedUpgrade', [1.0, 0.655, 0.149]]]) {
    const r = await shownRect(page, (await node(page, hud + 'ButtonUpgrade/' + name)).screen);
    assert.ok(r[2] > 100, `${name} has a size`);
    assert.ok(count(img, r, color) > (r[2] * r[3]) / 3, `${name} in its colour`);
  }
  const money = await shownRect(page, (await node(page, hud + 'MoneyBack/TMP_Money')).screen);
  assert.ok(count(img, money, [1.0, 0.96, 0.616], 0.12) > 50, 'coin counter');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the phone's safe area (CSS env(safe-area-inset-*)) keeps the HUD clear of the notch and the gesture bar", async () => {
  const plain = await openGame(run.browser, run.base);
  await playFor(plain, 0.2);
  const whole = await shownRect(plain, (await node(plain, hud.slice(0, -1))).screen);
  await plain.close();

  const insets = { top: 32, right: 0, bottom: 24, left: 0 };  // CSS pixels
  const page = await openGame(run.browser, run.base, phone, async (p) => {
    const cdp = await p.createCDPSession();
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
  });
  await playFor(page, 0.2);
  // On the canvas, the HUD's panel ends where the insets begin (or at the screen's edge, where
  // that is further in).
  const inside = await shownRect(page, (await node(page, hud.slice(0, -1))).screen);
  const [, ch] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  const k = phone.deviceScaleFactor;
  const bottom = Math.max(whole[1], insets.bottom * k), top = Math.min(whole[1] + whole[3], ch - insets.top * k);
  assert.ok(Math.abs(inside[1] - bottom) <= 2, `bottom edge at ${inside[1]}, not ${bottom}`);
  assert.ok(Math.abs(inside[1] + inside[3] - top) <= 2, `top edge at ${inside[1] + inside[3]}, not ${top}`);
  assert.ok(inside[3] < whole[3] - 10, 'the panel is shorter');
  assert.equal(inside[2], whole[2]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('one finger drags the hole; a second finger is ignored', async () => {
  const page = await openGame(run.browser, run.base);
  await playFor(page, 0.2);  // the stage is built
  const start = (await node(page, hole)).position;
  // A phone's browser keeps sound off until the first tap.
  await page.evaluate(() => Module.SDL2.audioContext.suspend());
  // The first finger rests; a second one drags far across the screen.
  await touch(page, 'touchStart', [[206, 420]]);
  await playFor(page, 0.2);
  await touch(page, 'touchStart', [[206, 420], [60, 250]]);
  for (let i = 1; i <= 5; i++) await touch(page, 'touchMove', [[206, 420], [60 + 50 * i, 250 + 40 * i]]);
  await playFor(page, 1);
  const rested = (await node(page, hole)).position;
  assert.ok(distance(start, rested) < 0.05, `the hole stayed (moved ${distance(start, rested)})`);
  // The second finger lifts; the first one drags to the left and holds there.
  await touch(page, 'touchEnd', [[206, 420]]);
  for (let i = 1; i <= 5; i++) await touch(page, 'touchMove', [[206 - 20 * i, 420]]);
  await playFor(page, 1);
  await touch(page, 'touchEnd', []);
  const moved = (await node(page, hole)).position;
  assert.ok(distance(rested, moved) > 1, `the hole moved (by ${distance(rested, moved)})`);
  assert.ok(moved[0] < rested[0], 'to the left');
  assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'running', 'the tap started the sound');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a hidden page pauses the game and its sound and saves the store; a tap plays on', async () => {
  const page = await openGame(run.browser, run.base);
  await playFor(page, 0.2);
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const syncs = await page.evaluate(() => Module.zlSyncs || 0);
  await setHidden(true);
  const paused = (await call(page, 'zl_clock_json')).time;
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal((await call(page, 'zl_clock_json')).time, paused, 'no game time passes');
  assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'suspended');
  assert.ok(await page.evaluate(() => Module.zlSyncs || 0) > syncs, 'the store went to IndexedDB');
  // Back on the page the game waits, paused, for a tap.
  await setHidden(false);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal((await call(page, 'zl_clock_json')).time, paused, 'paused until a tap');
  await touch(page, 'touchStart', [[206, 420]]);
  await touch(page, 'touchEnd', []);
  await playFor(page, 0.5);
  assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'running');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('?--autoplay plays a whole cycle with a purchase, and a reload keeps the coins and levels', async () => {
  // The built-in player plays on a screen of its own size (1080 x 1920 unless told): this test
  // looks at no pixels, and on the phone's CSS size the software renderer keeps up with the
  // game on a busy machine.
  const page = await openGame(run.browser, run.base + `?--autoplay&--screen=${phone.width}x${phone.height}`,
    { ...phone, deviceScaleFactor: 1 });
  let summary = {};
  for (const deadline = Date.now() + 600_000; Date.now() < deadline;) {
    summary = await call(page, 'zl_summary_json');
    const kinds = (summary.parts || []).map((p) => p.kind);
    if (kinds.includes('Hole') && kinds.includes('Sweep') && (summary.purchases || []).length > 0) break;
    await new Promise((r) => setTimeout(r, 500));
  }
  assert.ok((summary.purchases || []).length > 0, `no purchase after a cycle: ${JSON.stringify(summary)}`);
  await playFor(page, 1);  // the shop's clicks are over
  summary = await call(page, 'zl_summary_json');
  const sweep = summary.parts.filter((p) => p.kind === 'Sweep').at(-1);
  assert.ok(sweep.tufts > 0 && sweep.coins > 0, 'the Sweep part earned coins');
  const keys = ['Money', 'TimerLevel', 'SizeLevel', 'SpeedLevel'];
  const stored = {};
  for (const k of keys) stored[k] = await storeInt(page, k);
  let spent = 0;
  for (const p of summary.purchases) {
    assert.equal(stored[p.upgrade[0].toUpperCase() + p.upgrade.slice(1) + 'Level'] >= p.level, true, p.upgrade);
    spent += p.price;
  }
  assert.equal(stored.Money, sweep.coins - spent);
  await playFor(page, 1);  // the store reaches IndexedDB soon after each write

  await page.goto(run.base);  // a new page in the same browser profile
  await page.waitForFunction(() => window.Module && Module.zlFirstFrameMs, { timeout: 60_000 });
  for (const k of keys) assert.equal(await storeInt(page, k), stored[k], k);
  assert.deepEqual(page.errors, []);
  await page.close();
});
