// What web.sh runs again after a failed browser test run: only the test files that failed on
// stalls of WebKitGTK's driver; a fault of the game fails the run at once.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { driverStall } from './browsers.mjs';
import failures, { filesToRetry } from './stalls.mjs';

// A test:fail event as node's test runner reports it.
const fail = (file, name, message, failureType = 'testCodeFailure') => ({
  type: 'test:fail',
  data: { file, name, details: { error: Object.assign(new Error('test failed'), { failureType, cause: new Error(message) }) } },
});
const stall = `${driverStall} WebDriver POST /url {"url":"http://127.0.0.1:1/"} left unanswered for 120 s`;

async function written(events) {
  let out = '';
  for await (const line of failures((async function* () { yield* events; })())) out += line;
  return out;
}

test('the failures written: each failed test once, its own message, whether it is a stall', async () => {
  const lines = await written([
    { type: 'test:pass', data: { file: 'a.test.mjs', name: 'passes', details: {} } },
    fail('a.test.mjs', 'plays on', stall),
    fail('a.test.mjs', 'webkit', '1 subtest failed', 'subtestsFailed'),
    fail('a.test.mjs', 'next', 'test did not finish before its parent and was cancelled', 'cancelledByParent'),
    fail('b.test.mjs', 'saves', 'Expected values to be strictly equal'),
  ]);
  assert.deepEqual(lines.split('\n').filter(Boolean).map((l) => JSON.parse(l)), [
    { file: 'a.test.mjs', test: 'plays on', stall: true, message: stall },
    { file: 'b.test.mjs', test: 'saves', stall: false, message: 'Expected values to be strictly equal' },
  ]);
});

test('only files that failed on stalls alone run again; any fault, or no failure written, runs nothing', async () => {
  const cases = [
    { name: 'stalls in two files', events: [fail('a', 't1', stall), fail('a', 't2', stall), fail('b', 't', stall)], again: ['a', 'b'] },
    { name: 'a stall and a fault', events: [fail('a', 't1', stall), fail('b', 't', 'the page reported errors')], again: null },
    { name: 'a fault whose message names a stall later on', events: [fail('a', 't', `assertion: ${stall}`)], again: null },
    { name: 'a hook that timed out', events: [fail('a', 'webkit', 'timed out', 'hookFailed')], again: null },
    { name: 'no failure written', events: [], again: null },
  ];
  for (const { name, events, again } of cases) assert.deepEqual(filesToRetry(await written(events)), again, name);
});
