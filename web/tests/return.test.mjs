// A player who leaves in the middle of a part and comes back: the coins earned up to the
// moment of leaving are there, and buy an upgrade. In each engine the page is left for a new
// load of the game (the old page may stay in the back-forward cache) and then reloaded.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { enginesToTest } from './browsers.mjs';
import { call, firstFrame, openGame, phone, playFor, startBrowser, storeInt } from './phone.mjs';

// The built-in player plays on a screen of its own size (1080 x 1920 unless told): this test
// looks at no pixels, and on the phone's CSS size the software renderers keep up with the
// game on a busy machine.
const autoplay = `?--autoplay&--screen=${phone.width}x${phone.height}`;
const levels = ['TimerLevel', 'SizeLevel', 'SpeedLevel'];  // 1 until the first purchase
const price = 100;  // the first level of any upgrade

for (const engine of enginesToTest()) {
  describe(engine, () => {
    let run;
    before(async () => { run = await startBrowser(engine); });
    after(async () => { await run?.close(); });

    test('coins earned before leaving mid-part buy upgrades after coming back; leaving again and a reload keep them', async () => {
      const page = await openGame(run, run.base + autoplay, { ...phone, deviceScaleFactor: 1 });
      // Into the Sweep part, until the coins cover an upgrade.
      await page.waitFor((p) => Module.ccall('zl_store_int', 'number', ['string', 'number'], ['Money', 0]) >= p,
        { timeout: 300_000, polling: 250 }, price);
      const before = await call(page, 'zl_summary_json');
      assert.deepEqual(before.purchases || [], [], 'no purchase yet');
      const earned = await storeInt(page, 'Money');
      const wasLevel = {};
      for (const k of levels) wasLevel[k] = await storeInt(page, k, 1);

      // Left for a new load of the game; the built-in player spends the coins in the shop.
      await page.goto(run.base + autoplay);
      await firstFrame(page);
      const back = await storeInt(page, 'Money');
      assert.ok(back >= earned, `the coins of the part were kept (${back} of at least ${earned})`);
      await page.waitFor(() => JSON.parse(Module.ccall('zl_summary_json', 'string')).purchases?.length,
        { timeout: 60_000, polling: 100 });
      await playFor(page, 1);  // the shop's clicks are over
      const { purchases } = await call(page, 'zl_summary_json');
      const level = { ...wasLevel };
      let spent = 0;
      for (const p of purchases) {
        level[p.upgrade[0].toUpperCase() + p.upgrade.slice(1) + 'Level'] += 1;
        spent += p.price;
      }
      assert.equal(purchases[0].price, price);
      const stored = async () => Object.fromEntries(await Promise.all(['Money', ...levels].map(async (k) => [k, await storeInt(page, k, 1)])));
      const kept = { Money: back - spent, ...level };
      assert.deepEqual(await stored(), kept);

      // Left again, for the game without the built-in player, then reloaded.
      await page.goto(run.base);
      await firstFrame(page);
      assert.deepEqual(await stored(), kept, 'after leaving');
      await page.reload();
      await firstFrame(page);
      assert.deepEqual(await stored(), kept, 'after a reload');
      await page.close();
    });
  });
}
