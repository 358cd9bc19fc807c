import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  realpathSync,
  rmdirSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir, userInfo } from 'node:os';
import { basename, dirname, isAbsolute, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { LocalCloud } from '../../../tools/local-cloud/local-cloud.js';
import { App } from './app.js';
import { Child } from './child.js';
import { Driver } from './driver.js';
import { Screen } from './screen.js';
import { Fatal, until } from './wait.js';

export const BUILD_DIR = resolve(process.env.VELMORA_BUILD_DIR ?? 'build/sanitizers');

const IDENTIFIER = readFileSync(join(BUILD_DIR, 'CMakeCache.txt'), 'utf8').match(/^VELMORA_IDENTIFIER:\w+=(.*)$/m)[1];
const RELAY = fileURLToPath(new URL('relay.js', import.meta.url));
const CRASH_REPORT = /Sanitizer|runtime error:|terminate called/;

/** How the program names what belongs to a workspace, which need not exist yet. */
export function workspaceDigest(workspace) {
  return createHash('sha256').update(resolvedAsFarAsThere(workspace)).digest('hex').slice(0, 32);
}

function resolvedAsFarAsThere(path) {
  if (existsSync(path) || dirname(path) === path) return realpathSync(path);
  return join(resolvedAsFarAsThere(dirname(path)), basename(path));
}

/** Where starts of the user who runs the tests keep their locks. */
function lockFolders() {
  const runtime = `/run/user/${process.geteuid()}`;
  return [resolvedAsFarAsThere(join(userInfo().homedir, '.local/state')), ...(existsSync(runtime) ? [runtime] : [])];
}

/** Where a start with that environment keeps its workspace. */
function workspaceOf({ PROGRAMDATA, XDG_DATA_HOME, HOME }) {
  const dataFolder = isAbsolute(XDG_DATA_HOME ?? '') ? XDG_DATA_HOME : join(HOME || userInfo().homedir, '.local/share');
  return join(PROGRAMDATA || dataFolder, 'Velmora');
}

/** One user's computer: a screen, a fresh home folder, and the program. Nothing is shared with any other. */
export class Desktop {
  root = mkdtempSync(join(tmpdir(), 'velmora-e2e-'));
  home;
  workspace;
  configFolder;
  desktopFolder;
  downloadsFolder;
  screen = new Screen();
  /** The LocalCloud, when one was asked for. Without it the computer is offline. */
  cloud;
  executable;
  /** What the next start gets; a test may change it. */
  env;

  #programs = [];
  #drivers = [];
  #workspaces = new Set();

  /** The home folder is named like the user, and a user's name may hold any character. */
  constructor({ homeName = 'home' } = {}) {
    this.home = join(this.root, homeName);
    this.workspace = join(this.home, '.local/share/Velmora');
    this.configFolder = join(this.home, '.config', IDENTIFIER);
    this.desktopFolder = join(this.home, 'Desktop');
    this.downloadsFolder = join(this.home, 'Downloads');
  }

  async setUp({ cloud = false, installed = false, developer = false, env = {} } = {}) {
    const [runtime, tools, programs] = ['runtime', 'tools', 'programs'].map((name) => join(this.root, name));
    for (const folder of [runtime, tools, this.desktopFolder, this.downloadsFolder]) {
      mkdirSync(folder, { recursive: true, mode: 0o700 });
    }
    this.env = {
      PATH: `${tools}:${process.env.PATH}`,
      HOME: this.home,
      XDG_RUNTIME_DIR: runtime,
      ProgramFiles: programs,
      LANG: 'C.UTF-8',
      https_proxy: 'http://127.0.0.1:1',
      DBUS_SESSION_BUS_ADDRESS: 'disabled:',
      GSETTINGS_BACKEND: 'memory',
      NO_AT_BRIDGE: '1',
      UBSAN_OPTIONS: 'print_stacktrace=1',
    };
    this.provideProgram('xdg-open', `printf '%s\\0' "$*" >> '${this.root}/opened'`);

    this.executable = join(BUILD_DIR, developer ? 'velmora-desktop-developer' : 'velmora-desktop');
    if (installed) this.#install(join(programs, 'bin/velmora-desktop'));
    if (cloud) this.cloud = await LocalCloud.start({ buildDir: BUILD_DIR, ...cloud });
    await this.screen.start(this.root, this.env);
    Object.assign(this.env, { DISPLAY: this.screen.display }, this.cloud?.environment, env);
  }

  /** Starts the program, attaches the driver, and gives the App once its page has loaded. */
  start(args = [], program = this.executable) {
    return this.#start(args, program);
  }

  /**
   * As `start`, in a network namespace of its own, which only root may give: it reaches neither the cloud nor another
   * run, nor they it. Only its driver comes in, through relays and a Unix socket that both namespaces see.
   */
  startInOwnNetwork(args = []) {
    const withLoopback = ['--net', 'sh', '-c', 'ip link set lo up && exec "$0" "$@"', this.executable, ...args];
    return this.#start(withLoopback, 'unshare', async (child, inspector) => {
      const own = readlinkSync('/proc/self/ns/net');
      const namespace = `/proc/${child.pid}/ns/net`;
      await until(() => {
        if (!child.running) throw new Fatal(`The program has ended with ${child.status}.\n${child.stderr}`);
        return readlinkSync(namespace) !== own;
      }, 'the network namespace of its own');
      const socket = join(this.root, `relay-${child.pid}`);
      const inside = [`--net=${namespace}`, process.execPath, RELAY, socket, inspector];
      this.#programs.push(
        new Child('nsenter', inside, this.env),
        new Child(process.execPath, [RELAY, inspector, socket], this.env),
      );
    });
  }

  /** Starts the program without a driver, as for a second start, and gives its Child. */
  spawn(args = [], program = this.executable, env = {}) {
    this.#programs.push(new Child(program, args, { ...this.env, ...env }));
    this.#workspaces.add(workspaceOf({ ...this.env, ...env }));
    return this.#programs.at(-1);
  }

  async #start(args, program, reachInspector) {
    const driver = new Driver();
    this.#drivers.push(driver);
    const child = this.spawn(args, program, driver.environment);
    await reachInspector?.(child, driver.environment.WEBKIT_INSPECTOR_SERVER);
    const app = new App(this, child, driver, await driver.attach(child, this.env));
    await app.waitFor(() => window.__HOST_BRIDGE__ !== undefined && document.readyState === 'complete');
    return app;
  }

  /** Puts a shell script of that name first on PATH. */
  provideProgram(name, script) {
    writeFileSync(join(this.root, 'tools', name), `#!/bin/sh\n${script}\n`, { mode: 0o755 });
  }

  /** What xdg-open has been asked to open so far. */
  opened() {
    const log = join(this.root, 'opened');
    return existsSync(log) ? readFileSync(log, 'utf8').split('\0').slice(0, -1) : [];
  }

  /** Ends everything, and fails if a run of the program has crashed or a sanitizer has spoken. */
  async tearDown() {
    for (const program of this.#programs) await program.dispose();
    await Promise.all([...this.#drivers.map((driver) => driver.stop()), this.cloud?.stop(), this.screen.stop()]);
    // The program holds its locks in folders of the real user who runs the tests, one for each network namespace.
    const digests = [...this.#workspaces].map((workspace) => `instance-${workspaceDigest(workspace)}-`);
    for (const locks of lockFolders().map((folder) => join(folder, IDENTIFIER))) {
      if (!existsSync(locks)) continue;
      for (const name of readdirSync(locks).filter((lock) => digests.some((digest) => lock.startsWith(digest)))) {
        rmSync(join(locks, name), { force: true });
      }
      try {
        rmdirSync(locks);
      } catch {
        // A Platform of that user's, or another test, keeps something there.
      }
    }
    rmSync(this.root, { recursive: true, force: true, maxRetries: 10 });

    for (const { status, killed, stderr } of this.#programs) {
      const crashed = typeof status === 'string' && !(killed && ['SIGKILL', 'SIGTERM'].includes(status));
      assert.ok(!crashed && !CRASH_REPORT.test(stderr), `The program crashed (${status}):\n${stderr}`);
    }
  }

  #install(path) {
    mkdirSync(dirname(path), { recursive: true });
    copyFileSync(this.executable, path);
    this.executable = path;
  }
}
