// The local cloud as a child process: one JSON line when it is ready, then one JSON line for each command read.

import { createInterface } from 'node:readline';
import { parseArgs } from 'node:util';
import { LocalCloud } from './local-cloud.js';

const print = (value) => process.stdout.write(`${JSON.stringify(value)}\n`);

async function perform(cloud, line) {
  try {
    const { command, args = [] } = JSON.parse(line);
    if (typeof cloud[command] !== 'function') throw new Error(`Unknown command: ${command}`);
    return { ok: true, result: (await cloud[command](...args)) ?? null };
  } catch (error) {
    return { ok: false, error: error.message };
  }
}

const { values, positionals } = parseArgs({ options: { empty: { type: 'boolean' } }, allowPositionals: true });
const cloud = await LocalCloud.start({ buildDir: positionals[0], samples: !values.empty });
const { domain, environment, urls, accounts } = cloud;
print({ domain, environment, urls, accounts });

// Not a loop over the lines: the end of the input must be noticed while a command is still waiting.
let answered = Promise.resolve();
const input = createInterface({ input: process.stdin });
input.on('line', (line) => (answered = answered.then(async () => print(await perform(cloud, line)))));
input.on('close', () => cloud.stop().then(() => process.exit()));
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => input.close());
