import { spawn } from 'node:child_process';
import { until } from './wait.js';

/** A process with all that it starts. It never outlives the test's own process. */
export class Child {
  stdout = '';
  stderr = '';
  /** Undefined while it runs; then its exit status, or the name of the signal that ended it. */
  status;
  killed = false;

  constructor(program, args, env) {
    const child = spawn('setpriv', ['--pdeathsig', 'KILL', program, ...args], {
      env,
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.program = program;
    this.pid = child.pid;
    this.streams = [child.stdout, child.stderr];
    child.stdout.setEncoding('utf8').on('data', (text) => (this.stdout += text));
    child.stderr.setEncoding('utf8').on('data', (text) => (this.stderr += text));
    // A turn later, so that its last words have been read.
    child.on('exit', (code, signal) => setImmediate(() => (this.status = code ?? signal)));
  }

  get running() {
    return this.status === undefined;
  }

  /** Waits for its end and gives its status. */
  async exited() {
    await until(() => !this.running, `${this.program} to end`);
    return this.status;
  }

  /** Signals this process alone, as `kill -9` would. */
  async kill(signal = 'SIGKILL') {
    if (this.running) {
      this.killed = true;
      signalIfThere(this.pid, signal);
    }
    await this.exited();
  }

  async dispose(signal = 'SIGKILL') {
    await this.kill(signal);
    signalIfThere(-this.pid, 'SIGKILL');
    for (const stream of this.streams) stream.destroy();
  }
}

function signalIfThere(pid, signal) {
  try {
    process.kill(pid, signal);
  } catch (error) {
    if (error.code !== 'ESRCH') throw error;
  }
}
