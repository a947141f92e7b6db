// The game as an installed app: chromium finds it installable, a second visit plays with the
// network gone, and a new deploy replaces the kept version.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { firstFrame, openGame, playFor, startBrowser } from './phone.mjs';

// Waits until the service worker controls the page and has kept the game; its cache names.
const kept = (page) => page.waitFor(async () => {
  if (!navigator.serviceWorker.controller) return null;
  const names = (await caches.keys()).filter((n) => n.startsWith('zestlow-'));
  return names.length === 1 ? names : null;
}, { timeout: 60_000, polling: 200 });

test('chromium finds the page installable, and a second visit plays with the network gone', async () => {
  const site = mkdtempSync(join(tmpdir(), 'zestlow-site-'));
  cpSync(join(process.env.ZL_WEB_BUILD, 'site'), site, { recursive: true });
  const run = await startBrowser('chromium', {}, site);
  try {
    const page = await openGame(run, run.base);
    const [first] = await kept(page);
    const cdp = await page.page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);

    // The network goes: the server closes and answers nothing more.
    await new Promise((r) => { run.server.close(r); run.server.closeAllConnections(); });
    await page.reload();
    await firstFrame(page);
    await playFor(page, 0.5);
    assert.deepEqual(await page.evaluate(() => caches.keys()), [first]);

    // A new deploy: the page and the worker change. Back online, the next visit installs the
    // new worker, which takes over and removes the old version's cache.
    const worker = readFileSync(join(site, 'sw.js'), 'utf8');
    writeFileSync(join(site, 'sw.js'), worker.replace(/const VERSION = '(\w+)'/, "const VERSION = '$1b'"));
    rmSync(join(site, 'sw.js.br'));
    rmSync(join(site, 'sw.js.gz'));
    await new Promise((r) => run.server.listen(new URL(run.base).port, '127.0.0.1', r));
    await page.reload();
    await firstFrame(page);
    await page.waitFor(async (old) => {
      const names = (await caches.keys()).filter((n) => n.startsWith('zestlow-'));
      return names.length === 1 && names[0] === old + 'b';
    }, { timeout: 60_000, polling: 200 }, first);
    await page.close();
  } finally {
    await run.close();
    rmSync(site, { recursive: true, force: true });
  }
});
