// Downloads in the browser build run on the browser's fetch: the outcomes the game tells
// apart, from a server of its own on 127.0.0.1 (another origin than the page's).
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { enginesToTest } from './browsers.mjs';
import { openGame, startBrowser } from './phone.mjs';

let texts, origin, closedPort;
const cors = { 'Access-Control-Allow-Origin': '*' };
const routes = {
  '/text': (res) => { res.writeHead(200, { ...cors, 'Content-Type': 'text/plain' }); res.end('hello, field'); },
  '/missing': (res) => { res.writeHead(404, cors); res.end('no such text'); },
  '/moved': (res) => { res.writeHead(302, { ...cors, Location: '/text' }); res.end(); },
  '/private': (res) => { res.writeHead(200, { 'Content-Type': 'text/plain' }); res.end('not for other pages'); },
};

before(async () => {
  texts = createServer((req, res) => (routes[req.url] || routes['/missing'])(res));
  await new Promise((r) => texts.listen(0, '127.0.0.1', r));
  origin = `http://127.0.0.1:${texts.address().port}`;
  const spare = createServer();
  await new Promise((r) => spare.listen(0, '127.0.0.1', r));
  closedPort = spare.address().port;
  await new Promise((r) => spare.close(r));
});
after(() => texts?.close());

async function download(page, url) {
  const id = await page.evaluate((u) => Module.ccall('zl_http_get', 'number', ['string'], [u]), url);
  await page.waitFor((i) => JSON.parse(Module.ccall('zl_http_json', 'string', ['number'], [i])).done,
    { timeout: 40_000, polling: 50 }, id);
  return JSON.parse(await page.evaluate((i) => Module.ccall('zl_http_json', 'string', ['number'], [i]), id));
}

for (const engine of enginesToTest()) {
  describe(engine, () => {
    let run;
    before(async () => { run = await startBrowser(engine); });
    after(async () => { await run?.close(); });

    test('downloads end in the outcomes the game tells apart', async () => {
      const page = await openGame(run, run.base);
      // The browser reports the failures these downloads are made to meet.
      page.allowErrors(/Failed to load resource|blocked by CORS policy|Cross-Origin Request Blocked/);
      const cases = [
        { name: 'a text', url: () => origin + '/text', result: 'success', status: 200, body: 'hello, field' },
        { name: 'a redirect', url: () => origin + '/moved', result: 'success', status: 200, body: 'hello, field' },
        { name: 'an error status', url: () => origin + '/missing', result: 'HTTP error', status: 404, error: /404/ },
        { name: 'a server that does not allow the page', url: () => origin + '/private', result: 'connection error', error: /no response/ },
        { name: 'nobody listening', url: () => `http://127.0.0.1:${closedPort}/text`, result: 'connection error', error: /no response/ },
        { name: 'another scheme', url: () => 'ftp://127.0.0.1/text', result: 'connection error', error: /only http and https/ },
      ];
      for (const c of cases) {
        const got = await download(page, c.url());
        assert.equal(got.result, c.result, c.name);
        if (c.status) assert.equal(got.status, c.status, c.name);
        assert.equal(got.body, c.body ?? '', c.name);
        if (c.error) assert.match(got.error, c.error, c.name);
        else assert.equal(got.error, '', c.name);
      }
      await page.close();
    });
  });
}
