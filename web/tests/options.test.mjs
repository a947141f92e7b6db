// The program's options as a tester gives them in the query string: ?--profile=FILE writes a row
// a frame into the page's memory and offers the file for download; an option the game refuses
// stops the start with the game's own words instead of a page that waits for ever.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { enginesToTest } from './browsers.mjs';
import { openGame, phone, startBrowser } from './phone.mjs';

const problem = (page) => page.waitFor(() => {
  const box = document.getElementById('problem');
  return box && !box.hidden && document.getElementById('problem-text').textContent;
}, { timeout: 30_000 });

for (const engine of enginesToTest()) {
  describe(engine, () => {
    let run;
    before(async () => { run = await startBrowser(engine); });
    after(async () => { await run?.close(); });

    test('?--profile=FILE: a row for every frame played so far, offered for download', async () => {
      const page = await openGame(run, run.base + '?--profile=frames.csv');
      // Thirty frames played (a software renderer may draw ten a second).
      await page.waitFor(() => JSON.parse(Module.ccall('zl_clock_json', 'string')).frames >= 30, { timeout: 30_000 });
      const link = await page.evaluate(() => {
        const a = document.getElementById('profile');
        return { shown: !a.hidden, name: a.download, text: a.textContent };
      });
      assert.deepEqual(link, { shown: true, name: 'frames.csv', text: 'Download frames.csv' });
      const [csv, frames] = await page.evaluate(() => [Module.zlProfileCsv(),
        JSON.parse(Module.ccall('zl_clock_json', 'string')).frames]);
      const [header, ...rows] = csv.trim().split('\n');
      assert.equal(header, 'frame,game_s,logic_ms,physics_ms,render_ms,frame_ms,at_ms');
      // A row for each frame, from the first to the last one played.
      const numbers = rows.map((r) => r.split(',').map(Number));
      assert.ok(numbers.length >= 30, `${numbers.length} rows`);
      numbers.forEach((r, i) => {
        assert.equal(r.length, 7, `row ${i + 1}`);
        assert.equal(r[0], i + 1, `row ${i + 1}`);
        assert.ok(r.every((v) => Number.isFinite(v) && v >= 0), `row ${i + 1}: ${r}`);
      });
      assert.equal(numbers.length, frames);
      // The link hands over the same text.
      const downloaded = await page.evaluate(async () => {
        const a = document.getElementById('profile');
        a.addEventListener('click', (e) => e.preventDefault(), { once: true });  // no save dialog
        a.click();
        return (await fetch(a.href)).text();
      });
      assert.match(downloaded, /^frame,game_s,.*\n1,/);
      await page.close();
    });

    test('an option the game refuses says why, and so does a profile it cannot write', async () => {
      for (const [query, said] of [
        // It points at the page's address, not at a command line the player does not have.
        ['?--seconds=soon', /^The game could not start: --seconds .*"soon" \(the page's address takes options as \?--name=value/],
        ['?--profile=/no/such/folder/frames.csv', /^The game could not start: cannot write the profile to \/no\/such\/folder\/frames.csv/],
      ]) {
        const page = await run.browser.newPage(phone);
        await page.goto(run.base + query);
        assert.match(await problem(page), said, query);
        assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display), 'none', query);
        assert.equal(await page.evaluate(() => !!Module.zlRunning), false, query);
        await page.close();
      }
    });
  });
}
