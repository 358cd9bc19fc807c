// From the start of the process to the dashboard's pixels on the screen, and the memory then in use, against a bare web
// view up to its first script. No driver is attached to a measured run.

import { setTimeout as sleep } from 'node:timers/promises';
import { PATIENCE_MS } from '../tests/e2e/support/wait.js';
import { median, memoryOfTree, report, startBareWebView, withDesktop } from './support/bench.js';

const ROUNDS = 9;
const SETTLING_MS = 1500;
// The program runs its web views in a sandbox and without OpenGL layers. This floor shows what else it costs.
const OUR_SETTINGS = { WEBKIT_FORCE_SANDBOX: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1' };

// Gives a test for the dashboard: one line of pixels through its heading looks as it does now.
async function learnDashboard(desktop) {
  const app = await desktop.start();
  await app.click('#welcome-continue');
  await app.waitForGone('#welcome-continue');
  const heading = '#platform-content :is(h1, h2)';
  await app.waitFor(heading);
  await sleep(SETTLING_MS);

  const box = await app.evaluate((s) => document.querySelector(s).getBoundingClientRect(), heading);
  const { content } = await desktop.screen.window();
  const line = [content.x + box.x, content.y + box.y + box.height / 2, box.width].map(Math.round);
  const painted = desktop.screen.pixels(...line);
  await app.quit();
  return () => desktop.screen.pixels(...line).equals(painted);
}

async function measure(start) {
  const before = performance.now();
  const { child, answer } = start();
  await answer;
  const time = performance.now() - before;
  await sleep(SETTLING_MS);
  const memory = memoryOfTree(child.pid);
  await child.dispose();
  await sleep(SETTLING_MS / 3);
  return { time, memory };
}

async function watchFor(condition) {
  for (const deadline = Date.now() + PATIENCE_MS; !condition(); await sleep(2)) {
    if (Date.now() > deadline) throw new Error('The dashboard never appeared.');
  }
}

await withDesktop({}, async (desktop) => {
  const showsDashboard = await learnDashboard(desktop);

  const runs = { ours: [], bare: [], alike: [] };
  for (let round = 0; round < ROUNDS; round++) {
    runs.ours.push(await measure(() => ({ child: desktop.spawn(), answer: watchFor(showsDashboard) })));
    runs.bare.push(await measure(() => startBareWebView(desktop)));
    runs.alike.push(await measure(() => startBareWebView(desktop, undefined, OUR_SETTINGS)));
  }

  const compare = (name, key, unit) => {
    const [value, bare, alike] = Object.values(runs).map((side) => median(side.map((run) => run[key])));
    report(name, { value, floor: bare, unit, limit: 1.25 });
    report('  against a floor with our settings', { value, floor: alike, unit });
  };
  compare('start to the painted dashboard', 'time', 'ms');
  compare('memory of all processes', 'memory', 'MiB');
});
