// Runs a program against the local cloud, and ends when the program does. The run folder holds the program's home
// folder and the cloud's sessions, so that a remembered sign-in outlives a restart.
//
//   node run.js BUILD_FOLDER RUN_FOLDER PROGRAM [ARGUMENT…]

import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, openSync, readFileSync } from 'node:fs';
import { constants, homedir } from 'node:os';
import { join } from 'node:path';
import { LocalCloud } from './local-cloud.js';

// Variables that would lead the program to the user's own files or network.
const LEADS_ELSEWHERE = /^(XDG_(CONFIG|DATA|CACHE|STATE)_HOME|PROGRAMDATA|(https|all|no)_proxy)$/i;

function environmentFor(home, cloud) {
  return {
    ...Object.fromEntries(Object.entries(process.env).filter(([name]) => !LEADS_ELSEWHERE.test(name))),
    ...cloud.environment,
    HOME: home,
    XAUTHORITY: process.env.XAUTHORITY ?? join(homedir(), '.Xauthority'),
    // Keeps the program out of the user's keyring.
    DBUS_SESSION_BUS_ADDRESS: 'disabled:',
  };
}

function printWelcome({ accounts }, home) {
  console.log('\nThe local cloud is running. Sign in on the Cloud page with either account:\n');
  for (const { username, password } of accounts) console.log(`    username: ${username}    password: ${password}`);
  console.log(`\nThe passwords are new at every start. Shortcuts appear in ${join(home, 'Desktop')}.`);
  console.log('Close the window or press Ctrl+C to stop.\n');
}

const [buildDir, runFolder, program, ...args] = process.argv.slice(2);
const home = join(runFolder, 'home');
for (const folder of ['Desktop', 'Downloads']) mkdirSync(join(home, folder), { recursive: true });

const cloud = await LocalCloud.start({ buildDir, folder: runFolder });
try {
  printWelcome(cloud, home);
  // The program's long banner would push the passwords off the screen.
  const logFile = join(home, 'program.log');
  const log = openSync(logFile, 'w');
  const child = spawn(program, args, { env: environmentFor(home, cloud), stdio: ['ignore', log, log] });
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => child.kill(signal));
  const [status, signal] = await once(child, 'exit');
  if (status !== 0 && !child.killed) {
    // Its last words say why, such as that the display cannot be opened.
    const last = readFileSync(logFile, 'utf8').trimEnd().split('\n').at(-1);
    console.error(`The program ended with ${status ?? signal}: ${last}\nSee ${logFile}.`);
  }
  process.exitCode = status ?? 128 + constants.signals[signal];
} finally {
  await cloud.stop();
}
