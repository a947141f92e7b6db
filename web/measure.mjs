// Time to the first frame and the frame rate of the web build in headless chromium, on the
// phone of the tests at its pixel ratio and at 1:
//   ZL_WEB_BUILD=build-web node web/measure.mjs [SECONDS]
import { call, openGame, phone, startBrowser } from './tests/phone.mjs';

const seconds = Number(process.argv[2] || 10);
const run = await startBrowser('chromium');
try {
  for (const deviceScaleFactor of [phone.deviceScaleFactor, 1]) {
    // The first screen (the Hole stage under the shop), drawn at the canvas's size.
    const page = await openGame(run, run.base, { ...phone, deviceScaleFactor });
    const firstFrame = await page.evaluate(() => Module.zlFirstFrameMs);
    const a = await call(page, 'zl_clock_json');
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const b = await call(page, 'zl_clock_json');
    const pixels = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    console.log(`pixel ratio ${deviceScaleFactor} (${pixels.join('x')}): first frame ${firstFrame.toFixed(0)} ms after navigation, ` +
      `${((b.frames - a.frames) / seconds).toFixed(1)} frames/s`);
    await page.close();
  }
} finally {
  await run.close();
}
