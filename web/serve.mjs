// A small static file server for the built page, used by ./web.sh and by the browser tests.
//   node web/serve.mjs DIR [HOST] [PORT]
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
};

// Serves DIR on host:port (port 0: any free one); resolves to the listening server.
// headScript: HTML put at the start of every page's head (the tests' error probe).
export function serve(dir, { host = '127.0.0.1', port = 0, headScript = '' } = {}) {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    try {
      let body = await readFile(join(dir, path === '/' ? 'zestlow.html' : path));
      if (headScript && extname(path) === '.html') body = body.toString().replace('<head>', '<head>' + headScript);
      res.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
    }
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
