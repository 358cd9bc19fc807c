import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD_DIR, Desktop } from '../../tests/e2e/support/desktop.js';

export { BUILD_DIR };

/** Prints one figure beside its floor. A ratio over its limit fails the run; without a limit it is only shown. */
export function report(name, { value, floor, unit, limit }) {
  const figure = (number) => `${Number(number.toPrecision(3))} ${unit}`;
  const ratio = value / floor;
  const over = limit !== undefined && !(ratio <= limit);
  const verdict = limit === undefined ? '' : `, limit ${limit}: ${over ? 'OVER' : 'ok'}`;
  console.log(`${name.padEnd(52)} ${figure(value)} / floor ${figure(floor)} = ${ratio.toFixed(2)}${verdict}`);
  if (over) process.exitCode = 1;
}

export function median(values) {
  return [...values].sort((a, b) => a - b)[values.length >> 1];
}

/**
 * Runs the measurements in turns, so that a busy moment hits all alike, and gives the median of each:
 * `const { value, floor } = await inTurns(9, { value: () => …, floor: () => … })`.
 */
export async function inTurns(rounds, measurements) {
  const samples = Object.fromEntries(Object.keys(measurements).map((name) => [name, []]));
  for (let round = 0; round < rounds; round++) {
    for (const [name, measure] of Object.entries(measurements)) samples[name].push(await measure());
  }
  return Object.fromEntries(Object.entries(samples).map(([name, values]) => [name, median(values)]));
}

export async function milliseconds(work) {
  const start = performance.now();
  await work();
  return performance.now() - start;
}

/** A computer as the end-to-end tests have one, with the same options. */
export async function withDesktop(options, work) {
  const desktop = new Desktop();
  try {
    await desktop.setUp(options);
    return await work(desktop);
  } finally {
    await desktop.tearDown();
  }
}

/**
 * The floor for all that has a window. It runs the function as its page's first script, and `answer` gives what that
 * returns. In the page, `webkit.messageHandlers.echo` answers each message with itself.
 */
export function startBareWebView(desktop, script = () => 0, env = {}) {
  const page = `<script>Promise.resolve((${script})())
    .then((answer) => webkit.messageHandlers.print.postMessage(JSON.stringify(answer)))</script>`;
  const child = desktop.spawn([page], join(BUILD_DIR, 'bare_web_view'), env);
  const answer = new Promise((resolve, reject) => {
    child.streams[0].on('data', () => child.stdout.endsWith('\n') && resolve(JSON.parse(child.stdout)));
    child.streams[0].on('end', () => reject(new Error(`The bare web view has ended.\n${child.stderr}`)));
  });
  return { child, answer };
}

/** Adds up what `own` gives for a process and for each below it. It reads the process's files in /proc. */
export function sumOverTree(pid, own) {
  const read = (file) => readFileSync(`/proc/${pid}/${file}`, 'utf8');
  const children = readdirSync(`/proc/${pid}/task`).flatMap((id) => read(`task/${id}/children`).match(/\d+/g) ?? []);
  return children.reduce((sum, child) => sum + sumOverTree(child, own), own(read));
}

/** In MiB, of a process and all below it. A page that n processes share counts 1/n for each. */
export function memoryOfTree(pid) {
  return sumOverTree(pid, (read) => Number(read('smaps_rollup').match(/^Pss: +(\d+)/m)[1]) / 1024);
}

/** By how much one process grows at the most while the work runs. */
export async function peakGrowthMib(pid, work) {
  const mib = (name) => readFileSync(`/proc/${pid}/status`, 'utf8').match(`${name}:\\s+(\\d+)`)[1] / 1024;
  writeFileSync(`/proc/${pid}/clear_refs`, '5'); // Forgets the peak so far.
  const before = mib('VmRSS');
  await work();
  return mib('VmHWM') - before;
}
