// The game's own work a frame in the browser: how long the page's animation-frame callbacks
// (the game's main loop: logic, physics, the draw calls) take, in headless chromium, for one or
// more web builds measured in turn, so that builds made with other options compare on a machine
// whose load changes:
//   node web/frame_time.mjs [--seconds S] [--rounds N] [--ratio R] BUILD_DIR...
// The built-in player plays (the same seed each time) on the tests' phone, at a pixel ratio of 1
// unless told (the GPU's work then weighs least). Prints the median, the 90th percentile and the
// mean of the callbacks' milliseconds, and the frames shown a second.
import { join } from 'node:path';
import { firstFrame, phone, startBrowser } from './tests/phone.mjs';

const args = process.argv.slice(2);
let seconds = 20, rounds = 2, ratio = 1;
const builds = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--seconds') seconds = Number(args[++i]);
  else if (args[i] === '--rounds') rounds = Number(args[++i]);
  else if (args[i] === '--ratio') ratio = Number(args[++i]);
  else builds.push(args[i]);
}
if (!builds.length) throw new Error('name one or more web build folders (build-web, ...)');

// Times every animation-frame callback of the page from its first script on.
const timeCallbacks = () => {
  window.zlCallbackMs = [];
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((t) => {
    const start = performance.now();
    try {
      callback(t);
    } finally {
      window.zlCallbackMs.push(performance.now() - start);
    }
  });
};

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
for (let round = 0; round < rounds; round++) {
  for (const build of builds) {
    const run = await startBrowser('chromium', {}, join(build, 'site'));
    try {
      const page = await run.browser.newPage({ ...phone, deviceScaleFactor: ratio });
      await page.page.evaluateOnNewDocument(timeCallbacks);
      await page.goto(run.base + `?--seed=7&--autoplay&--screen=${phone.width}x${phone.height}`);
      await firstFrame(page);
      await new Promise((r) => setTimeout(r, 3000));  // past the start's loading
      await page.evaluate(() => { window.zlCallbackMs.length = 0; });
      await new Promise((r) => setTimeout(r, seconds * 1000));
      const ms = (await page.evaluate(() => window.zlCallbackMs)).sort((a, b) => a - b);
      const mean = ms.reduce((a, b) => a + b, 0) / ms.length;
      console.log(`${build} (round ${round + 1}): a frame's callbacks ${quantile(ms, 0.5).toFixed(2)} ms median, ` +
        `${quantile(ms, 0.9).toFixed(2)} ms 90th percentile, ${mean.toFixed(2)} ms mean; ${(ms.length / seconds).toFixed(1)} frames/s`);
      await page.close().catch((e) => console.log(`  ${e.message}`));
    } finally {
      await run.close();
    }
  }
}
