// Screenshots of the web build on a phone (412 x 915 CSS pixels, device pixel ratio 2.6) for
// the README: docs/web_shop.png, docs/web_hole.png, docs/web_sweep.png.
//   ZL_WEB_BUILD=build-web node web/screenshots.mjs DOCS_DIR
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { call, openGame, playFor, startBrowser } from './tests/phone.mjs';

const out = process.argv[2] || 'docs';
const run = await startBrowser('chromium');
try {
  // The first screen: the shop over the Hole stage.
  let page = await openGame(run, run.base);
  await playFor(page, 1);
  writeFileSync(join(out, 'web_shop.png'), await page.screenshot());
  await page.close();

  // The built-in player in the middle of a Hole part, then of a Sweep part.
  page = await openGame(run, run.base + '?--autoplay');
  await playFor(page, 9);
  writeFileSync(join(out, 'web_hole.png'), await page.screenshot());
  await page.waitFor(() => (JSON.parse(Module.ccall('zl_summary_json', 'string')).parts || []).length > 0,
    { timeout: 120_000, polling: 200 });
  await playFor(page, 14);  // time-up, the camera's travel and some mowing
  writeFileSync(join(out, 'web_sweep.png'), await page.screenshot());
  console.log(JSON.stringify(await call(page, 'zl_clock_json')));
} finally {
  await run.close();
}
