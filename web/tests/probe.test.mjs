// The error probe the server puts in the page's head for WebKit, whose driver reports no page
// errors: it must parse as served and record each kind of error, a page error with its stack.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import vm from 'node:vm';
import { errorProbe } from './browsers.mjs';

// The probe's script run in a window of its own: it returns the window, whose listeners and
// console the test drives.
function pageWithProbe() {
  const listeners = {}, logged = [];
  const window = {
    addEventListener: (type, fn) => { (listeners[type] ||= []).push(fn); },
    console: { error: (...args) => logged.push(args.join(' ')) },
  };
  window.window = window;
  const script = /^<script>([\s\S]*)<\/script>$/.exec(errorProbe)[1];
  vm.runInNewContext(script, window);
  const fire = (type, event) => (listeners[type] || []).forEach((fn) => fn(event));
  return { window, fire, logged };
}

test('the probe records page errors with their stack, unhandled rejections and console.error lines', () => {
  const { window, fire, logged } = pageWithProbe();
  const error = new Error('Out of bounds memory access');
  error.stack = ['RuntimeError: Out of bounds memory access', ...Array.from({ length: 20 }, (_, i) => `frame${i}@zestlow.wasm`)].join('\n');
  fire('error', { message: 'RuntimeError: Out of bounds memory access', error });
  fire('error', { message: '', error: 'a thrown string' });
  fire('unhandledrejection', { reason: 'no store' });
  window.console.error('the store', 'failed');
  const [trap, thrown, rejection, line] = window.__zlErrors;
  assert.equal(window.__zlErrors.length, 4);
  assert.equal(trap.split('\n')[0], 'page error: RuntimeError: Out of bounds memory access');
  assert.deepEqual(trap.split('\n').slice(1), error.stack.split('\n').slice(0, 12), 'the first twelve lines of the stack');
  assert.equal(thrown, 'page error: a thrown string');
  assert.equal(rejection, 'unhandled rejection: no store');
  assert.equal(line, 'console.error: the store failed');
  assert.deepEqual(logged, ['the store failed'], 'the console still gets its line');
});
