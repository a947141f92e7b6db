// What the page says when the game cannot run or stops: never a page that waits for ever, and
// the saved game left as it was.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { enginesToTest } from './browsers.mjs';
import { call, firstFrame, openGame, phone, playFor, startBrowser, storeInt } from './phone.mjs';

const problem = (page) => page.evaluate(() => {
  const box = document.getElementById('problem');
  return box && !box.hidden ? document.getElementById('problem-text').textContent : null;
});

// The store's file as IndexedDB holds it.
const savedStore = (page) => page.evaluate(() => new Promise((resolve) => {
  const req = indexedDB.open('/data');
  req.onsuccess = () => {
    const get = req.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/data/store.db');
    get.onsuccess = () => { req.result.close(); resolve(Array.from(get.result?.contents || [])); };
  };
}));

for (const engine of enginesToTest()) {
  describe(engine, () => {
    test('without WebGL the page says what the game needs', async () => {
      const run = await startBrowser(engine, { webgl: false });
      try {
        const page = await run.browser.newPage(phone);
        await page.goto(run.base);
        const text = await page.waitFor(() => {
          const box = document.getElementById('problem');
          return box && !box.hidden && document.getElementById('problem-text').textContent;
        }, { timeout: 20_000 });
        assert.match(text, /needs WebGL 2/);
        assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display), 'none');
        await page.close();
      } finally {
        await run.close();
      }
    });

    describe('with WebGL', () => {
      let run;
      before(async () => { run = await startBrowser(engine); });
      after(async () => { await run?.close(); });

      test('a fault in the game stops it with a message and a reload button, and the saved game is kept', async () => {
        const page = await openGame(run, run.base);
        await playFor(page, 0.5);
        assert.equal(await problem(page), null);
        const saved = await savedStore(page);
        const money = await storeInt(page, 'Money', 0);
        // What a trap or an abort in the game's code comes to.
        page.allowErrors(/a test fault/);
        await page.evaluate(() => { setTimeout(() => abort('a test fault'), 0); });
        const text = await page.waitFor(() => !document.getElementById('problem').hidden && document.getElementById('problem-text').textContent);
        assert.match(text, /stopped on a fault .*a test fault.*saved game is kept/);
        const frames = (await call(page, 'zl_clock_json')).frames;
        await new Promise((r) => setTimeout(r, 500));
        assert.equal((await call(page, 'zl_clock_json')).frames, frames, 'no more frames');
        // Hidden now, the stopped page saves nothing over the saved game.
        await page.evaluate(() => {
          Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
          document.dispatchEvent(new Event('visibilitychange'));
        });
        await new Promise((r) => setTimeout(r, 300));
        assert.deepEqual(await savedStore(page), saved);
        // The button starts the game again, from the saved game.
        await page.evaluate(() => document.getElementById('reload').click());
        await page.waitFor(() => !window.Module || !Module.zlStopped, { timeout: 20_000 });
        await firstFrame(page);
        assert.equal(await problem(page), null);
        assert.equal(await storeInt(page, 'Money', 0), money);
        await page.close();
      });
    });
  });
}
