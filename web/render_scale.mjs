// Frames per second of the Hole part on the tests' phone (412 x 915 CSS pixels at a pixel
// ratio of 2.6, touch) in headless chromium's SwiftShader, with the world drawn within the
// game's pixel budget and at each render scale given, and a screenshot of each of the first
// screen (the Hole stage under the shop, the same in every run; the page as the phone shows
// it, at the device's pixels):
//   ZL_WEB_BUILD=build-web node web/render_scale.mjs [--seconds S] [--shots DIR] [SCALE...]
// A finger drags the hole round in circles (the same seed each time); the frames counted are
// the page's animation frames, the ones the browser shows.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { call, openGame, phone, playFor, startBrowser } from './tests/phone.mjs';

const args = process.argv.slice(2);
let seconds = 10, shots = null;
const scales = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--seconds') seconds = Number(args[++i]);
  else if (args[i] === '--shots') shots = args[++i];
  else scales.push(args[i]);
}
if (shots) mkdirSync(shots, { recursive: true });

const run = await startBrowser('chromium');
try {
  for (const scale of ['auto', ...scales]) {
    const query = `?--seed=7${scale === 'auto' ? '' : `&--render-scale=${scale}`}`;
    const page = await openGame(run, run.base + query, phone);
    await playFor(page, 0.2);  // the stage is built
    if (shots) writeFileSync(join(shots, `first_screen_scale_${scale}.png`), await page.screenshot());
    // A press on the play field and a drag start the Hole part.
    const centre = [206, 560], finger = (a) => [centre[0] + 80 * Math.cos(a), centre[1] + 80 * Math.sin(a)];
    const touch = await page.finger(...centre);
    await touch.move(...finger(0));
    await playFor(page, 1);
    const mode = await call(page, 'zl_clock_json');
    const frames = () => page.evaluate(() => window.zlShown);
    await page.evaluate(() => {
      window.zlShown = 0;
      const count = () => { window.zlShown++; requestAnimationFrame(count); };
      requestAnimationFrame(count);
    });
    const started = Date.now();
    for (let a = 0; Date.now() - started < seconds * 1000; a += 0.3) {
      await touch.move(...finger(a));
      await new Promise((r) => setTimeout(r, 250));
    }
    const shown = await frames(), elapsed = (Date.now() - started) / 1000;
    const end = await call(page, 'zl_clock_json');
    const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    console.log(`render scale ${scale}: ${(shown / elapsed).toFixed(1)} frames/s shown on a ${canvas.join('x')} canvas, ` +
      `${(end.time - mode.time).toFixed(1)} s of game time in ${elapsed.toFixed(1)} s`);
    await touch.up();
    await page.close().catch((e) => console.log(`  ${e.message}`));
  }
} finally {
  await run.close();
}
