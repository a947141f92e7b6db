// Frames per second of the Hole part on the tests' phone (412 x 915 CSS pixels at a pixel
// ratio of 2.6, touch) in headless chromium's SwiftShader, with the world drawn within the
// game's pixel budget and at each render scale given, and a screenshot of each of the first
// screen (the Hole stage under the shop, the same in every run; the page as the phone shows
// it, at the device's pixels):
//   ZL_WEB_BUILD=build-web node web/render_scale.mjs [--seconds S] [--shots DIR] [--ratios R,...]
//     [--rounds N] [SCALE...]
// --ratios: the phone at other pixel ratios too (say 2.6,1: the phone at 1 is the control, the
// frame rate the machine gives when the device's pixels cost nothing more); --rounds: the whole
// set measured N times in turn, so that a change of the machine's load shows. A finger drags the
// hole round in circles (the same seed each time); the frames counted are the page's animation
// frames, the ones the browser shows. Beside them, the CPU time a shown frame took in chromium's
// GPU process (SwiftShader draws there) and in the page's renderer process (the game), which a
// busy machine changes less than the frame rate.
import { readdirSync, readFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { call, openGame, phone, playFor, startBrowser } from './tests/phone.mjs';

const args = process.argv.slice(2);
let seconds = 10, shots = null, ratios = [phone.deviceScaleFactor], rounds = 1;
const scales = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--seconds') seconds = Number(args[++i]);
  else if (args[i] === '--shots') shots = args[++i];
  else if (args[i] === '--ratios') ratios = args[++i].split(',').map(Number);
  else if (args[i] === '--rounds') rounds = Number(args[++i]);
  else scales.push(args[i]);
}
if (shots) mkdirSync(shots, { recursive: true });

// CPU seconds so far of the browser's processes of each type (gpu-process, renderer, ...).
function cpuByType(browserPid) {
  const tick = 100;  // Linux's clock ticks a second, USER_HZ
  const children = new Map();
  for (const name of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      children.set(Number(name), { parent: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / tick });
    } catch { /* gone */ }
  }
  const mine = (pid) => { for (let p = pid; p > 1; p = children.get(p)?.parent) if (p === browserPid) return true; return false; };
  const byType = {};
  for (const [pid, { cpu }] of children) {
    if (!mine(pid)) continue;
    let type = 'browser';
    try { type = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'))?.[1] || type; } catch { continue; }
    byType[type] = (byType[type] || 0) + cpu;
  }
  return byType;
}

const run = await startBrowser('chromium');
try {
  for (let round = 0; round < rounds; round++) for (const ratio of ratios) for (const scale of ['auto', ...scales]) {
    const query = `?--seed=7${scale === 'auto' ? '' : `&--render-scale=${scale}`}`;
    const page = await openGame(run, run.base + query, { ...phone, deviceScaleFactor: ratio });
    await playFor(page, 0.2);  // the stage is built
    if (shots && round === 0) writeFileSync(join(shots, `first_screen_ratio_${ratio}_scale_${scale}.png`), await page.screenshot());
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
    const started = Date.now(), cpuBefore = cpuByType(run.browser.pid);
    for (let a = 0; Date.now() - started < seconds * 1000; a += 0.3) {
      await touch.move(...finger(a));
      await new Promise((r) => setTimeout(r, 250));
    }
    const shown = await frames(), elapsed = (Date.now() - started) / 1000, cpuAfter = cpuByType(run.browser.pid);
    const end = await call(page, 'zl_clock_json');
    const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    const msAFrame = (type) => (((cpuAfter[type] || 0) - (cpuBefore[type] || 0)) * 1000 / shown).toFixed(0);
    console.log(`pixel ratio ${ratio}, render scale ${scale}: ${(shown / elapsed).toFixed(1)} frames/s shown on a ` +
      `${canvas.join('x')} canvas, ${(end.time - mode.time).toFixed(1)} s of game time in ${elapsed.toFixed(1)} s; ` +
      `CPU ms a frame: GPU process ${msAFrame('gpu-process')}, renderer ${msAFrame('renderer')}`);
    await touch.up();
    await page.close().catch((e) => console.log(`  ${e.message}`));
  }
} finally {
  await run.close();
}
