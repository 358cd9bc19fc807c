// From the start of the process to the dashboard's pixels on the screen, and the memory then in use, against a bare web
// view up to its first script. No driver is attached to a measured run, and neither side uses OpenGL.

import { setTimeout as sleep } from 'node:timers/promises';
import { PATIENCE_MS } from '../tests/e2e/support/wait.js';
import { median, memoryOfTree, report, startBareWebView, withDesktop } from './support/bench.js';

const ROUNDS = 11;
const SETTLING_MS = 1500;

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
  const ours = [];
  const bare = [];
  for (let round = 0; round < ROUNDS; round++) {
    bare.push(await measure(() => startBareWebView(desktop)));
    ours.push(await measure(() => ({ child: desktop.spawn(), answer: watchFor(showsDashboard) })));
  }
  const figures = (key) => ({ value: median(ours.map((run) => run[key])), floor: median(bare.map((run) => run[key])) });
  report('start to the painted dashboard', { ...figures('time'), unit: 'ms', limit: 1.25 });
  report('memory of all processes', { ...figures('memory'), unit: 'MiB', limit: 1.25 });
});
