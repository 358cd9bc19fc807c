// What the program spends while the dashboard waits for the customer, against a bare web view that waits as long.
// One per cent of a core is added to the floor: below that, nothing is measurable.

import { setTimeout as sleep } from 'node:timers/promises';
import { passWelcome } from '../tests/e2e/support/customer.js';
import { report, startBareWebView, sumOverTree, withDesktop } from './support/bench.js';

const SETTLING_MS = 2000;
const WATCHED_MS = 10_000;
const MEASURABLE = 0.01;

/** Milliseconds of processor time that a process and all below it have used so far. */
function cpuOfTree(pid) {
  return sumOverTree(pid, (read) => {
    // The fields after the command's closing parenthesis; user and system time are the 12th and 13th of them.
    const stat = read('stat');
    const [user, system] = stat
      .slice(stat.lastIndexOf(')') + 2)
      .split(' ')
      .slice(11, 13)
      .map(Number);
    return ((user + system) * 1000) / 100; // Clock ticks of 10 ms, as on every Linux we build for.
  });
}

async function idleCpu(pid) {
  await sleep(SETTLING_MS);
  const before = cpuOfTree(pid);
  await sleep(WATCHED_MS);
  return cpuOfTree(pid) - before;
}

await withDesktop({}, async (desktop) => {
  await (await passWelcome(await desktop.start())).quit();
  // No driver is attached to a measured run, and the second start goes straight to the dashboard.
  const program = desktop.spawn();
  const ours = await idleCpu(program.pid);
  await program.dispose();

  const { child, answer } = startBareWebView(desktop);
  await answer;
  const bare = await idleCpu(child.pid);
  await child.dispose();

  const floor = bare + MEASURABLE * WATCHED_MS;
  report('processor time idle on the dashboard', { value: ours, floor, unit: 'ms', limit: 1 });
});
