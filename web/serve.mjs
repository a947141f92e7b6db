// A small static file server for the web site (build-web/site/), used by ./web.sh and by the
// browser tests. It sends what a deploy's server should:
//   - the file compressed as web/site.mjs wrote it (NAME.br, NAME.gz), when the browser takes
//     that encoding (Content-Encoding, Vary: Accept-Encoding);
//   - a file with a content hash in its name (zestlow.<hash>.wasm) cached for a year, as never
//     changing (Cache-Control: public, max-age=31536000, immutable);
//   - every other file (the page, sw.js, the manifest, the icons) checked on each visit
//     (Cache-Control: no-cache) against its ETag, answered 304 Not Modified when unchanged.
//   node web/serve.mjs DIR [HOST] [PORT]
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};
const hashed = /\.[0-9a-f]{12}\.\w+$/;

// The encodings a request takes, best first, of those the site has files for.
function encodings(req) {
  const accepted = String(req.headers['accept-encoding'] || '').split(',').map((e) => e.trim().split(';')[0]);
  return [['br', '.br'], ['gzip', '.gz']].filter(([name]) => accepted.includes(name));
}

// Serves DIR on host:port (port 0: any free one); resolves to the listening server.
// headScript: HTML put at the start of the page's head (the tests' error probe).
export function serve(dir, { host = '127.0.0.1', port = 0, headScript = '' } = {}) {
  const server = createServer(async (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' });
      return res.end();
    }
    let path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    if (path.endsWith('/')) path += 'index.html';
    const file = join(dir, path);
    const headers = {
      'Content-Type': types[extname(path)] || 'application/octet-stream',
      'Cache-Control': hashed.test(path) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'Vary': 'Accept-Encoding',
    };
    let body = null;
    try {
      if (headScript && extname(path) === '.html') {
        body = Buffer.from((await readFile(file, 'utf8')).replace('<head>', '<head>' + headScript));
      } else {
        for (const [name, suffix] of encodings(req)) {
          body = await readFile(file + suffix).catch(() => null);
          if (body) {
            headers['Content-Encoding'] = name;
            break;
          }
        }
        body ||= await readFile(file);
      }
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      return res.end('not found\n');
    }
    headers.ETag = `"${createHash('sha1').update(body).digest('hex').slice(0, 16)}"`;
    if (req.headers['if-none-match'] === headers.ETag) {
      res.writeHead(304, headers);
      return res.end();
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [dir, host = '127.0.0.1', port = '8080'] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [HOST] [PORT]');
    process.exit(2);
  }
  serve(dir, { host, port: Number(port) }).catch((e) => {
    console.error(`serve: cannot listen on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
}
