import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { userInfo } from 'node:os';
import { basename, dirname, join } from 'node:path';
import test from 'node:test';
import { BUILD_DIR, workspaceDigest } from './support/desktop.js';
import { IN_OWN_NETWORK, openDesktop, startApp, until } from './support/harness.js';
import { assertStillPlaying, becomeCustomer, startPlaying } from './support/installed-products.js';

/** The abstract socket names that a process has bound, which /proc/net/unix shows to every user. */
function boundNames(pid) {
  const sockets = readdirSync(`/proc/${pid}/fd`).map((fd) => {
    try {
      return readlinkSync(`/proc/${pid}/fd/${fd}`, 'utf8');
    } catch {
      return ''; // Closed since.
    }
  });
  return readFileSync('/proc/net/unix', 'utf8')
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter(([, , , , , , inode, name]) => name?.startsWith('@') && sockets.includes(`socket:[${inode}]`))
    .map(([, , , , , , , name]) => name.slice(1));
}

/** The name at which starts on the workspace meet where they can hold no lock: anyone who knows the workspace knows it. */
function fixedName(desktop) {
  return `${basename(desktop.configFolder)}.instance-${process.getuid()}-${workspaceDigest(desktop.workspace)}`;
}

/** The arguments of `unshare` that start the program in a mount namespace of its own, once `script` has set it up. */
function inOwnMounts(desktop, script) {
  return ['--mount', 'sh', '-c', `${script} && exec "$0"`, desktop.executable];
}

/** Has user nobody take the names, listening at them or only bound. Gives what frees them. */
async function squat(how, names) {
  const squatter = spawn(
    'setpriv',
    ['--reuid=nobody', '--regid=nogroup', '--clear-groups', join(BUILD_DIR, 'tests/socket_squatter'), how, ...names],
    { stdio: ['pipe', 'pipe', 'inherit'] },
  );
  let said = '';
  squatter.stdout.setEncoding('utf8').on('data', (text) => (said += text));
  await until(() => said.includes('ready') || squatter.exitCode !== null, 'the names to be taken');
  assert.equal(squatter.exitCode, null, `nobody could not take ${names}`);
  return () => {
    squatter.stdin.end();
    return until(() => squatter.exitCode !== null, 'the names to be free');
  };
}

test('a start prints its banner, and without a display ends with 101', async (t) => {
  const desktop = await openDesktop(t, { env: { DISPLAY: '' } });
  const program = desktop.spawn();
  assert.equal(await program.exited(), 101);
  await until(() => program.stderr.includes('error while running Velmora Desktop: cannot open the display\n'));

  const source = readFileSync(new URL('../../src/lib.cpp', import.meta.url));
  assert.ok(program.stdout.includes(`SHA256: ${createHash('sha256').update(source).digest('hex')}\n`));
  assert.ok(program.stdout.includes(` Executable   : ${desktop.executable}\n`));
  assert.equal(program.stdout.match(/^ {3}- \w+$/gm).length, 60);
});

test('a second start reaches the first and ends with 0', async (t) => {
  const app = await startApp(t);
  await app.evaluate(() =>
    window.__HOST_BRIDGE__.event.listen('qz://product-shortcut-launch', ({ payload }) => (window.heard = payload)),
  );

  await app.screen.minimize('main');
  await until(async () => (await app.screen.window()).minimized);
  assert.equal(await app.desktop.spawn().exited(), 0);
  await until(async () => (await app.screen.windows()).some(({ focused, minimized }) => focused && !minimized));

  assert.equal(await app.desktop.spawn(['', '--launch-product', 'Star_Chart', '--silent']).exited(), 0);
  assert.deepEqual(await app.waitFor(() => window.heard), { requested: true, productId: 'star-chart', silent: true });
  assert.equal((await app.invoke('get_startup_launch_request')).requested, false);
});

test('starts whose HOME or XDG_RUNTIME_DIR is another hand over, and leave the running product its files', async (t) => {
  const desktop = await openDesktop(t, { cloud: { samples: false } });
  // The workspace stays where it is when HOME changes.
  desktop.env.XDG_DATA_HOME = dirname(desktop.workspace);
  const app = await desktop.start();
  await becomeCustomer(app);
  const product = await startPlaying(app);

  const elsewhere = join(desktop.root, 'elsewhere');
  mkdirSync(elsewhere, { mode: 0o700 });
  for (const env of [{ XDG_RUNTIME_DIR: '' }, { XDG_RUNTIME_DIR: elsewhere }, { HOME: elsewhere }]) {
    assert.equal(await desktop.spawn([], undefined, env).exited(), 0, JSON.stringify(env));
  }
  await assertStillPlaying(app, product);
});

test(
  'starts that find a runtime folder made since, or made anew, or the home read-only hand over too',
  { skip: process.getuid() !== 0 && 'only root can mount a folder' },
  async (t) => {
    const desktop = await openDesktop(t, { cloud: { samples: false } });
    // Else they would meet at the fixed name, which every instance also takes where it can.
    t.after(await squat('jam', [fixedName(desktop)]));
    // Without a runtime folder at first, as in a session without a login.
    const app = await desktop.start(inOwnMounts(desktop, 'mount -t tmpfs -o mode=755 none /run/user'), 'unshare');
    await becomeCustomer(app);
    const product = await startPlaying(app);

    const runtime = `/run/user/${process.geteuid()}`;
    for (const login of [`mkdir -m 700 ${runtime}`, `rm -r ${runtime} && mkdir -m 700 ${runtime}`]) {
      const inside = ['--target', String(app.process.pid), '--mount', 'sh', '-c', `${login} && exec "$0"`];
      assert.equal(await desktop.spawn([...inside, desktop.executable], 'nsenter').exited(), 0, login);
    }
    const home = userInfo().homedir;
    const readOnlyHome = inOwnMounts(desktop, `mount --bind -o ro '${home}' '${home}'`);
    assert.equal(await desktop.spawn(readOnlyHome, 'unshare').exited(), 0);
    await assertStillPlaying(app, product);
  },
);

test(
  'a start in another network namespace, which cannot reach the running program, leaves its product running',
  IN_OWN_NETWORK,
  async (t) => {
    const app = await startApp(t, { cloud: { samples: false } });
    await becomeCustomer(app);
    const product = await startPlaying(app);
    const log = join(app.desktop.workspace, 'Logs/installation.log');
    const recoveries = () => readFileSync(log, 'utf8').split('Runtime cache startup recovery completed').length;
    const before = recoveries();

    // Unable to reach the first, it holds an instance lock of its own and runs the start-up recovery. Killed, it
    // changes nothing more.
    const second = app.desktop.spawn(['--net', app.desktop.executable], 'unshare');
    await until(() => recoveries() > before, 'the second start to recover');
    assert.ok(second.running, second.stderr);
    await second.kill();
    await assertStillPlaying(app, product);
  },
);

test(
  'a start with a read-only home opens its window and is the instance',
  { skip: process.getuid() !== 0 && 'only root may bind-mount the home read-only' },
  async (t) => {
    const desktop = await openDesktop(t);
    for (const [variable, name] of [
      ['XDG_CONFIG_HOME', 'config'],
      ['XDG_CACHE_HOME', 'cache'],
      ['XDG_DATA_HOME', 'data'],
    ]) {
      desktop.env[variable] = join(desktop.root, name);
      mkdirSync(desktop.env[variable], { mode: 0o700 });
    }
    const first = desktop.spawn(inOwnMounts(desktop, 'mount --bind -o ro "$HOME" "$HOME"'), 'unshare');

    await desktop.screen.window('main');
    assert.ok(first.running, first.stderr);
    assert.equal(await desktop.spawn().exited(), 0);
    assert.equal((await desktop.screen.windows()).length, 1);
  },
);

test(
  'names that another user takes after a run keep no start from its window or from handing over',
  { skip: process.getuid() !== 0 && 'only root can act as another user' },
  async (t) => {
    const desktop = await openDesktop(t);
    let app = await desktop.start();
    // Jammed, a name's queue is full and never taken from.
    for (const how of ['listen', 'bind', 'jam']) {
      const names = boundNames(app.process.pid);
      assert.notDeepEqual(names, []);
      await app.quit();
      const free = await squat(how, [...new Set([...names, fixedName(desktop)])]);
      t.after(free);

      app = await desktop.start();
      assert.equal(await desktop.spawn().exited(), 0, how);
      assert.equal((await desktop.screen.windows()).length, 1, how);
      await free();
    }
  },
);

test(
  'a start that can write no lock, its home read-only, meets later starts at the fixed name',
  { skip: process.getuid() !== 0 && 'only root can mount a folder' },
  async (t) => {
    const desktop = await openDesktop(t);
    const readOnly = 'for place; do mount --bind -o ro "$place" "$place" || exit; done; exec "$0"';
    const runtime = `/run/user/${process.geteuid()}`;
    const places = [userInfo().homedir, ...(existsSync(runtime) ? [runtime] : [])];
    const first = desktop.spawn(['--mount', 'sh', '-c', readOnly, desktop.executable, ...places], 'unshare');

    await desktop.screen.window('main');
    assert.ok(first.running, first.stderr);
    assert.deepEqual(boundNames(first.pid), [fixedName(desktop)]);
    const inside = ['--target', String(first.pid), '--mount', desktop.executable];
    assert.equal(await desktop.spawn(inside, 'nsenter').exited(), 0);
    assert.equal((await desktop.screen.windows()).length, 1);
  },
);

test('ten starts at once leave one instance, and kill -9 leaves nothing in the way', async (t) => {
  const desktop = await openDesktop(t);
  const starts = Array.from({ length: 10 }, () => desktop.spawn());
  await until(() => starts.filter(({ status }) => status === 0).length >= 9);
  await desktop.screen.window();
  const [first, ...others] = starts.filter(({ running }) => running);
  assert.deepEqual(others, []);
  assert.equal((await desktop.screen.windows()).length, 1);

  await first.kill();
  await desktop.start();
  assert.equal(await desktop.spawn().exited(), 0);
});

test('stalled requests hold up neither a command nor the end', async (t) => {
  const app = await startApp(t, { cloud: true });
  app.cloud.fault('/silent', { stall: true });
  await app.evaluate((url) => {
    for (let count = 0; count < 20; count++) window.__HOST_BRIDGE__.core.invoke('cloud_health_check', { url });
  }, `https://${app.cloud.domain}/silent`);
  await app.cloud.waitForRequest('/silent', 20);
  assert.equal(await app.invoke('get_window_mode'), 'normal');

  // This worker never ends: nobody writes to the pipe that it reads.
  const pipe = join(app.desktop.configFolder, 'cloud-product-manifest.json');
  execFileSync('mkfifo', [pipe]);
  await app.evaluate(() => {
    window.__HOST_BRIDGE__.core.invoke('load_cloud_product_manifest', { url: '', forceRefresh: false });
  });
  await app.quit();
});

test('the installed desktop entry starts the installed program', async (t) => {
  const desktop = await openDesktop(t);
  const prefix = join(desktop.root, 'some prefix');
  execFileSync('cmake', ['--install', BUILD_DIR, '--prefix', prefix]);

  const entry = readFileSync(join(prefix, `share/applications/${basename(desktop.configFolder)}.desktop`), 'utf8');
  assert.ok(existsSync(join(prefix, `share/icons/hicolor/256x256/apps/${entry.match(/^Icon=(.*)$/m)[1]}.png`)));
  const app = await desktop.start([], entry.match(/^Exec="(.*)"$/m)[1]);
  const build = await app.invoke('get_build_command_registry_verification');
  assert.equal(build.currentExecutable, join(prefix, 'bin/velmora-desktop'));
});
