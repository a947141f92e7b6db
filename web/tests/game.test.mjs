// The web build played on a phone's screen in each engine: 412 x 915 CSS pixels, touch,
// at a device pixel ratio of 2.6 where the engine can emulate one (chromium, firefox).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { can, enginesToTest } from './browsers.mjs';
import { call, count, node, openGame, phone, playFor, screenPixels, shownRect, startBrowser } from './phone.mjs';

const hud = 'App/GameHole/GameView/GameUI/UI/Canvas/Size/';
const hole = 'App/GameHole/GameView/Stages/Hole';
const distance = (a, b) => Math.hypot(a[0] - b[0], a[2] - b[2]);

// Hides the page (or shows it again) as a phone does when the player switches apps.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// Whether IndexedDB holds the game's data folder as it is in memory, file by file.
const savedAsInMemory = (page) => page.evaluate(() => new Promise((resolve) => {
  const req = indexedDB.open('/data');
  req.onerror = () => resolve('IndexedDB did not open');
  req.onsuccess = () => {
    const db = req.result;
    const store = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA');
    const keys = store.getAllKeys(), values = store.getAll();
    store.transaction.oncomplete = () => {
      db.close();
      const saved = new Map(keys.result.map((k, i) => [k, values.result[i]]));
      for (const name of ['store.db', 'store.db-wal']) {
        const path = '/data/' + name;
        if (!FS.analyzePath(path).exists) continue;
        const mine = FS.readFile(path), theirs = saved.get(path)?.contents;
        if (!theirs || theirs.length !== mine.length || theirs.some((b, i) => b !== mine[i])) return resolve(`${path} differs`);
      }
      resolve(true);
    };
  };
}));

for (const engine of enginesToTest()) {
  describe(engine, () => {
    let run;
    before(async () => { run = await startBrowser(engine); });
    after(async () => {
      // Which build of the engine was played (the README's table of engines names them).
      if (run?.browser.version) console.log(`played in ${engine}: ${run.browser.version}`);
      await run?.close();
    });

    test('the page fills the screen, and its first frames show the stage and the HUD', async () => {
      const page = await openGame(run, run.base);
      await playFor(page, 0.5);
      const layout = await page.evaluate(() => {
        const r = Module.canvas.getBoundingClientRect();
        return {
          css: [r.left, r.top, r.width, r.height],
          window: [innerWidth, innerHeight, devicePixelRatio],
          pixels: [Module.canvas.width, Module.canvas.height],
          scrolls: document.scrollingElement.scrollHeight > innerHeight || document.scrollingElement.scrollWidth > innerWidth,
          loading: getComputedStyle(document.getElementById('loading')).display,
        };
      });
      const [width, height, ratio] = layout.window;
      if (engine !== 'webkit') {  // WebKit's driver sizes the window, not the page, and emulates no pixel ratio
        assert.deepEqual([width, height], [phone.width, phone.height]);
        assert.ok(Math.abs(ratio - phone.deviceScaleFactor) < 0.01, `pixel ratio ${ratio}`);
      }
      [0, 0, width, height].forEach((v, i) => assert.ok(Math.abs(layout.css[i] - v) < 1, `canvas at ${layout.css}`));
      // The canvas has a pixel for each of the device's (within rounding).
      [width, height].forEach((v, i) => assert.ok(Math.abs(layout.pixels[i] - v * ratio) <= 1, `${layout.pixels}`));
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
        assert.ok(r[2] > 40, `${name} has a size`);
        assert.ok(count(img, r, color) > (r[2] * r[3]) / 3, `${name} in its colour`);
      }
      const money = await shownRect(page, (await node(page, hud + 'MoneyBack/TMP_Money')).screen);
      assert.ok(count(img, money, [1.0, 0.96, 0.616], 0.12) > 20, 'coin counter');
      await page.close();
    });

    test("the phone's safe area (CSS env(safe-area-inset-*)) keeps the HUD clear of the notch and the gesture bar",
      { skip: !can[engine].safeAreaInsets && 'only the DevTools protocol emulates safe-area insets' }, async () => {
        const plain = await openGame(run, run.base);
        await playFor(plain, 0.2);
        const whole = await shownRect(plain, (await node(plain, hud.slice(0, -1))).screen);
        await plain.close();

        const insets = { top: 32, right: 0, bottom: 24, left: 0 };  // CSS pixels
        const page = await openGame(run, run.base, phone, async (p) => {
          const cdp = await p.page.createCDPSession();
          await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
        });
        await playFor(page, 0.2);
        // On the canvas, the HUD's panel ends where the insets begin (or at the screen's edge,
        // where that is further in).
        const inside = await shownRect(page, (await node(page, hud.slice(0, -1))).screen);
        const [, ch] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
        const k = phone.deviceScaleFactor;
        const bottom = Math.max(whole[1], insets.bottom * k), top = Math.min(whole[1] + whole[3], ch - insets.top * k);
        assert.ok(Math.abs(inside[1] - bottom) <= 2, `bottom edge at ${inside[1]}, not ${bottom}`);
        assert.ok(Math.abs(inside[1] + inside[3] - top) <= 2, `top edge at ${inside[1] + inside[3]}, not ${top}`);
        assert.ok(inside[3] < whole[3] - 10, 'the panel is shorter');
        assert.equal(inside[2], whole[2]);
        await page.close();
      });

    test('one finger drags the hole; a second finger is ignored', async () => {
      const page = await openGame(run, run.base);
      // The stage is built.
      await page.waitFor((path) => JSON.parse(Module.ccall('zl_node_json', 'string', ['string'], [path])).found, {}, hole);
      await playFor(page, 0.2);
      const start = (await node(page, hole)).position;
      // A phone's browser keeps sound off until the first tap.
      await page.evaluate(() => { Module.SDL2.audioContext.suspend(); });
      const first = await page.finger(206, 420);
      await playFor(page, 0.2);
      if (can[engine].fingers > 1) {
        // The first finger rests; a second one drags far across the screen.
        const second = await page.finger(60, 250);
        for (let i = 1; i <= 5; i++) await second.move(60 + 50 * i, 250 + 40 * i);
        await playFor(page, 1);
        const rested = (await node(page, hole)).position;
        assert.ok(distance(start, rested) < 0.05, `the hole stayed (moved ${distance(start, rested)})`);
        await second.up();
      }
      // The first finger drags to the left and holds there.
      for (let i = 1; i <= 5; i++) await first.move(206 - 20 * i, 420);
      await playFor(page, 1);
      await first.up();
      const moved = (await node(page, hole)).position;
      assert.ok(distance(start, moved) > 1, `the hole moved (by ${distance(start, moved)})`);
      assert.ok(moved[0] < start[0], 'to the left');
      assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'running', 'the tap started the sound');
      await page.close();
    });

    test('a hidden page pauses the game and its sound and saves the store; a tap plays on', async () => {
      const page = await openGame(run, run.base);
      await playFor(page, 0.2);
      await setHidden(page, true);
      const paused = (await call(page, 'zl_clock_json')).time;
      await new Promise((r) => setTimeout(r, 1500));
      assert.equal((await call(page, 'zl_clock_json')).time, paused, 'no game time passes');
      assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'suspended');
      assert.equal(await savedAsInMemory(page), true, 'the store went to IndexedDB');
      // How to play on, as the device is played: a tap on a touch screen (the emulated phone).
      const touch = await page.evaluate(() => matchMedia('(pointer: coarse)').matches);
      if (engine === 'chromium') assert.equal(touch, true, 'the phone is played by touch');
      assert.equal((await node(page, 'PauseOverlay/Hint')).text, touch ? 'Tap to play on' : 'Tap, P or Esc to play on');
      // Back on the page the game waits, paused, for a tap.
      await setHidden(page, false);
      await new Promise((r) => setTimeout(r, 500));
      assert.equal((await call(page, 'zl_clock_json')).time, paused, 'paused until a tap');
      const finger = await page.finger(206, 420);
      await finger.up();
      await playFor(page, 0.5);
      assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'running');
      // A finger played last, so the next pause says a tap plays on (WebKit's driver has no
      // touch: its one finger is the mouse).
      await setHidden(page, true);
      assert.equal((await node(page, 'PauseOverlay/Hint')).text,
        can[engine].fingers > 1 ? 'Tap to play on' : 'Tap, P or Esc to play on');
      await page.close();
    });
  });
}
