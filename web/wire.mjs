// Bytes over the wire and the time to the first frame of the web site, on a first visit (a new
// browser profile) and a second one (the same profile, the service worker in place), in headless
// chromium with DevTools' network throttling:
//   ZL_WEB_BUILD=build-web node web/wire.mjs
// The bytes are what the server wrote to its sockets (headers and bodies, compressed as sent).
import { firstFrame, phone, startBrowser } from './tests/phone.mjs';

const links = [
  { name: '9 Mbps / 170 ms', download: 9e6 / 8, upload: 9e6 / 8, latency: 170 },
  { name: '1.6 Mbps / 150 ms', download: 1.6e6 / 8, upload: 0.75e6 / 8, latency: 150 },
];

for (const link of links) {
  const run = await startBrowser('chromium');
  let written = 0;
  const sockets = new Set();
  run.server.on('connection', (s) => sockets.add(s));
  const sent = () => [...sockets].reduce((n, s) => n + s.bytesWritten, 0) - written;
  try {
    for (const visit of ['first', 'second']) {
      written += sent();
      const p = await run.browser.newPage(phone);
      const cdp = await p.page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: link.latency, downloadThroughput: link.download, uploadThroughput: link.upload,
      });
      const t0 = Date.now();
      await p.goto(run.base);
      await firstFrame(p, 180_000);
      const shown = Date.now() - t0;
      // The worker keeps the game once it runs: the first visit's bytes include that.
      if (visit === 'first') await p.waitFor(() => navigator.serviceWorker.controller, { timeout: 120_000, polling: 200 });
      await new Promise((r) => setTimeout(r, 1000));
      console.log(`${link.name}, ${visit} visit: ${(sent() / 1024).toFixed(1)} KB over the wire, first frame after ${(shown / 1000).toFixed(2)} s`);
      await p.close().catch((e) => console.log(`  ${e.message}`));
    }
  } finally {
    await run.close();
  }
}
