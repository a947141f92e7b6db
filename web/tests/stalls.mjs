// Tells a stall of WebKitGTK's driver (browsers.mjs, `driverStall`) from a fault of the game,
// so that web.sh runs again only what stalled:
//   node --test --test-reporter=./tests/stalls.mjs --test-reporter-destination=FAILURES ...
//     writes one line of JSON for each failed test: {file, test, stall, message}
//   node tests/stalls.mjs FAILURES
//     prints the test files to run once more, in WebKit (each failed only on stalls), or says
//     which failures are faults and exits 1 (also when no failure was written: the run itself
//     failed).
import { existsSync, readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { driverStall } from './browsers.mjs';

// A suite whose tests failed, or a test its failed suite cancelled, is no failure of its own.
const consequences = new Set(['subtestsFailed', 'cancelledByParent']);

export default async function* failures(events) {
  for await (const { type, data } of events) {
    if (type !== 'test:fail' || consequences.has(data.details.error.failureType)) continue;
    const { error } = data.details;
    const message = String(error.cause?.message ?? error.cause ?? error.message);
    yield JSON.stringify({ file: data.file, test: data.name, stall: message.startsWith(driverStall), message }) + '\n';
  }
}

// The files to run again, or null when any failure is a fault (or none was written).
export function filesToRetry(lines) {
  const failed = lines.split('\n').filter(Boolean).map((l) => JSON.parse(l));
  if (!failed.length || failed.some((f) => !f.stall)) return null;
  return [...new Set(failed.map((f) => f.file))];
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const lines = existsSync(process.argv[2]) ? readFileSync(process.argv[2], 'utf8') : '';
  const files = filesToRetry(lines);
  if (!files) {
    const faults = lines.split('\n').filter(Boolean).map((l) => JSON.parse(l)).filter((f) => !f.stall);
    console.error(faults.length ? `web: ${faults.length} failure(s) of the game, not of the WebKit driver: ` +
      faults.map((f) => `"${f.test}" (${f.file})`).join(', ') : 'web: the browser tests failed before any test did');
    process.exit(1);
  }
  console.log(files.join('\n'));
}
