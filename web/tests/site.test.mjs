// The site to deploy, as web/site.mjs writes it: names that match the content, compressed
// twins that match their files, and nothing of the build machine in what a player's browser gets.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

const site = join(process.env.ZL_WEB_BUILD || '', 'site');
const files = readdirSync(site).filter((f) => !/\.(br|gz)$/.test(f) && f !== 'icons');

test('hashed names match their content, and every compressed twin is its file', () => {
  const hashed = files.filter((f) => /^zestlow\.[0-9a-f]{12}\.(js|wasm|data)$/.test(f));
  assert.deepEqual(hashed.map((f) => f.split('.').at(-1)).sort(), ['data', 'js', 'wasm']);
  for (const f of hashed) {
    const sum = createHash('sha256').update(readFileSync(join(site, f))).digest('hex').slice(0, 12);
    assert.equal(f.split('.')[1], sum, f);
  }
  for (const f of [...hashed, 'index.html', 'sw.js', 'manifest.webmanifest']) {
    const bytes = readFileSync(join(site, f));
    assert.ok(brotliDecompressSync(readFileSync(join(site, f + '.br'))).equals(bytes), `${f}.br`);
    assert.ok(gunzipSync(readFileSync(join(site, f + '.gz'))).equals(bytes), `${f}.gz`);
  }
  // The page and the worker name the files as they are.
  const page = readFileSync(join(site, 'index.html'), 'utf8'), worker = readFileSync(join(site, 'sw.js'), 'utf8');
  for (const f of hashed) assert.ok(page.includes(f) && worker.includes(f), f);
});

test("no file of the site names a folder of the build machine", () => {
  const source = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
  for (const f of files) assert.equal(readFileSync(join(site, f)).includes(source), false, `${f} names ${source}`);
});
