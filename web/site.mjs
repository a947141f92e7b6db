// The web build's folder to deploy, made from what emscripten wrote into the build folder:
//   node web/site.mjs BUILD_DIR            writes BUILD_DIR/site/
// The game's files get their content's hash in their names (zestlow.<hash>.js, .wasm, .data),
// so that they can be cached for good; the page (index.html), the service worker (sw.js), the
// web app manifest and the icons keep their names. Every file that compresses is also written
// compressed beside itself (NAME.br, NAME.gz), for a server to send as it is.
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const web = dirname(fileURLToPath(import.meta.url));
const build = process.argv[2];
if (!build) {
  console.error('usage: node web/site.mjs BUILD_DIR');
  process.exit(2);
}
const site = join(build, 'site');
const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 12);

// A new folder each time: no file of an older build stays behind.
rmSync(site, { recursive: true, force: true });
mkdirSync(join(site, 'icons'), { recursive: true });

const game = {};  // emscripten's name -> the hashed name
for (const name of ['zestlow.js', 'zestlow.wasm', 'zestlow.data']) {
  const bytes = readFileSync(join(build, name));
  const hashed = name.replace(/\.(\w+)$/, `.${hashOf(bytes)}.$1`);
  writeFileSync(join(site, hashed), bytes);
  game[name] = hashed;
}
for (const icon of readdirSync(join(web, 'icons'))) copyFileSync(join(web, 'icons', icon), join(site, 'icons', icon));
copyFileSync(join(web, 'manifest.webmanifest'), join(site, 'manifest.webmanifest'));

const page = readFileSync(join(web, 'shell.html'), 'utf8').replace('{{GAME_FILES}}', JSON.stringify(game));
writeFileSync(join(site, 'index.html'), page);

// The version is the hash of everything the service worker keeps: a deploy that changes any
// of it installs a new worker, which replaces the old one's cache.
const kept = ['./', ...Object.values(game), 'manifest.webmanifest', ...readdirSync(join(site, 'icons')).map((i) => `icons/${i}`)];
const version = hashOf(Buffer.concat(kept.map((f) => (f === './' ? Buffer.from(page) : readFileSync(join(site, f))))));
const worker = readFileSync(join(web, 'sw.js'), 'utf8')
  .replace('{{VERSION}}', version)
  .replace('{{FILES}}', JSON.stringify(kept));
writeFileSync(join(site, 'sw.js'), worker);

for (const name of ['index.html', 'sw.js', 'manifest.webmanifest', ...Object.values(game)]) {
  const bytes = readFileSync(join(site, name));
  const text = !name.endsWith('.wasm') && !name.endsWith('.data');
  writeFileSync(join(site, `${name}.br`), brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_MODE]: text ? constants.BROTLI_MODE_TEXT : constants.BROTLI_MODE_GENERIC,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }));
  writeFileSync(join(site, `${name}.gz`), gzipSync(bytes, { level: 9 }));
}
console.log(`web site: ${site} (version ${version}; ${basename(game['zestlow.wasm'])})`);
