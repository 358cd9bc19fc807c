// Another user of the computer, who opened what an earlier build left open to them. Earlier builds made the workspace
// under a umask of 022 and claimed its folders and files themselves, so whoever opened one then may lock it still.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, statSync } from 'node:fs';
import { dirname } from 'node:path';
import { Child } from './child.js';
import { until } from './wait.js';

export const AS_ANOTHER_USER = { skip: process.getuid() !== 0 && 'only root can act as another user' };

/** Gives the folder or file, and each folder above it in the test's computer, the modes that a umask of 022 gives. */
export function leaveOpen(desktop, path) {
  for (let walked = path; walked !== dirname(desktop.root); walked = dirname(walked)) {
    chmodSync(walked, statSync(walked).isDirectory() ? 0o755 : 0o644);
  }
}

/** Has user nobody open the folder or file and lock it, `how` being "exclusive" or "shared", until the test ends. */
export async function holdAsNobody(t, path, how) {
  const nobody = ['--reuid=nobody', '--regid=nogroup', '--clear-groups'];
  // Bounded, should the test's process die before it can end the holder.
  const holder = new Child('setpriv', [...nobody, 'flock', `--${how}`, path, 'sleep', '600'], {
    PATH: process.env.PATH,
  });
  t.after(() => holder.dispose());
  const held = () => spawnSync('flock', ['--nonblock', '--exclusive', path, 'true']).status === 1;
  await until(() => held() || !holder.running, `nobody to lock ${path}`);
  assert.ok(holder.running, `nobody could not lock ${path}: ${holder.stderr}`);
}
