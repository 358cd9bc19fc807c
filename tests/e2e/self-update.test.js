import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  chmodSync,
  chownSync,
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { userInfo } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { eventually, openDesktop, until } from './support/harness.js';
import { AS_ANOTHER_USER, holdAsNobody, leaveOpen } from './support/other-user.js';

const CATALOG = 'api.publicPlatformReleaseCatalog';
const PANEL = '#platform-update-authority';
const MESSAGE = `${PANEL} .package-message`;
const PROGRESS = `${PANEL} [data-platform-update-progress-label]`;
const MIB = 2 ** 20;
const GIB = 2 ** 30;

const button = (action) => `${PANEL} [data-platform-update-action="${action}"]`;
const stateFile = (app, name) => join(app.desktop.workspace, 'Platform', name);
const readState = (app, name) => JSON.parse(readFileSync(stateFile(app, name), 'utf8'));
const uidOf = (user) => Number(readFileSync('/etc/passwd', 'utf8').match(new RegExp(`^${user}:[^:]*:(\\d+):`, 'm'))[1]);
const isEnabled = (app, selector) => app.evaluate((s) => !document.querySelector(s).disabled, selector);

/**
 * An installed copy on its settings page, which offers version 3.0.0: an installer of 4 MiB that runs this script.
 * `entry` changes what the catalogue says of it; `program`, given the Desktop, names what is started instead.
 */
async function startWithUpdate(t, { script = '', route = 'settings', entry, program, ...options } = {}) {
  const desktop = await openDesktop(t, { cloud: { samples: false }, installed: true, ...options });
  const app = await desktop.start([], program?.(desktop));
  const content = `#!/bin/sh\necho "$PPID $*" >"$HOME/installer-ran"\n${script}\nexit\n`;
  app.cloud.publishInstaller({ version: '3.0.0', content, fillerBytes: 4 * MIB - content.length, entry });
  await app.click('#welcome-continue');
  await app.resize(1300, 900);
  await app.click(`.nav-item[data-route="${route}"]`);
  await app.waitForText(MESSAGE, 'Platform 3.0.0 is available.');
  return app;
}

/**
 * A program that runs the installed copy once the shell commands `setUp` have run, in a mount namespace of its own
 * unless `mounts` is false. What they mount is seen through the process: `/proc/PID/root` followed by the path.
 */
function afterSetUp(setUp, { mounts = true } = {}) {
  return (desktop) => {
    const program = join(desktop.root, 'set-up-and-run');
    writeFileSync(program, `#!/bin/sh\nset -e\n${setUp}\nexec "${desktop.executable}" "$@"\n`, { mode: 0o755 });
    if (!mounts) return program;
    const inNamespace = join(desktop.root, 'in-namespace');
    writeFileSync(inNamespace, `#!/bin/sh\nexec unshare --map-root-user --mount "${program}" "$@"\n`, { mode: 0o755 });
    return inNamespace;
  };
}

/** A program that runs the installed copy with that folder, the workspace unless given, on a disk of its own. */
function onSmallDisk(bytes, { folder = (desktop) => desktop.workspace, options = '' } = {}) {
  return (desktop) => {
    const mountPoint = folder(desktop);
    return afterSetUp(`mkdir -p '${mountPoint}' && mount -t tmpfs -o 'size=${bytes}${options}' disk '${mountPoint}'`)(
      desktop,
    );
  };
}

const cacheOf = (desktop) => join(desktop.home, '.cache');

// Only what it needs stays writable.
const READ_ONLY_HOME = String.raw`cd "$HOME"
mkdir -p .local .config
touch installer-ran
for kept in .local .config Desktop Downloads installer-ran; do mount --bind "$HOME/$kept" "$HOME/$kept"; done
mount --rbind "$HOME" "$HOME"
mount -o remount,bind,ro "$HOME"`;

/** Confirms the installation of a verified update and gives the refusal that follows, after which it is still ready. */
async function refusedInstall(app) {
  await app.click(button('install'));
  await app.answerDialog();
  const refusal = await app.answerDialog();
  assert.equal((await app.invoke('get_platform_update_authority_status')).state, 'ready');
  return refusal;
}

async function downloadFirstQuarter(app) {
  app.cloud.fault('installer', { stall: MIB });
  await app.click(button('download'));
  await app.waitForText(PROGRESS, '25.0% · 1.0 MB / 4.0 MB');
}

/** Installs the staged update, and returns when the program has ended and the hand-off has started it again. */
async function installAndRestart(t, app) {
  await app.click(button('install'));
  // The program may end before the driver has answered.
  await app.answerDialog().catch(() => {});
  assert.equal(await app.exited(), 0);

  const installerRan = () => /^(\d+) (.*)\n/.exec(readFileSync(join(app.desktop.home, 'installer-ran'), 'utf8'));
  const [, scriptPid, args] = await until(installerRan);
  // The script's process becomes the program's, in a session that the harness does not know.
  t.after(() => existsSync(`/proc/${scriptPid}`) && process.kill(-scriptPid, 'SIGKILL'));
  assert.equal(args, '/S');
  await app.screen.window('main');
}

test('an update is downloaded with progress, installed, and settled at the next start', async (t) => {
  // The version is compiled in, so in place of bringing a newer build this installer makes ours the plan's target.
  const script = String.raw`cd "$HOME/.local/share/Velmora/Platform"
    running=$(sed -n 's/.*"currentVersion": "\(.*\)".*/\1/p' pending-platform-update.json)
    sed -i "/targetVersion/s/3.0.0/$running/" pending-platform-update.json`;
  const app = await startWithUpdate(t, { script });
  await downloadFirstQuarter(app);
  app.cloud.releaseStalls();
  await app.waitForText(MESSAGE, 'The update is downloaded and verified.');

  await app.click(button('install'));
  assert.match(await app.answerDialog({ accept: false }), /^Install the verified Platform update now\?/);
  assert.equal((await app.invoke('get_platform_update_authority_status')).state, 'ready');
  assert.deepEqual(app.consoleErrors(), []);

  await installAndRestart(t, app);
  const { status, exitCode, targetVersion } = readState(app, 'platform-install-report.json');
  assert.deepEqual([status, exitCode, targetVersion], ['INSTALLER_COMPLETED', 0, '3.0.0']);
  const { state, source } = readState(app, 'platform-update.json');
  assert.deepEqual([state, source], ['up_to_date', 'Completed Customer Self-Update']);
  assert.ok(!existsSync(stateFile(app, 'pending-platform-update.json')));
});

for (const [harm, script] of [
  ['deletes the executable', 'rm "$ProgramFiles/bin/velmora-desktop" && exit 7'],
  // As on a full disk: a program that no longer starts.
  ['cuts the executable short', 'truncate -s 100000 "$ProgramFiles/bin/velmora-desktop" && exit 7'],
]) {
  test(`the snapshot comes back and runs when the installer ${harm} and fails`, async (t) => {
    const app = await startWithUpdate(t, { script });
    const original = readFileSync(app.desktop.executable);
    await app.click(button('download'));

    await installAndRestart(t, app);
    assert.ok(readFileSync(app.desktop.executable).equals(original));
    const { status, exitCode, rollbackUsed } = readState(app, 'platform-install-report.json');
    assert.deepEqual([status, exitCode, rollbackUsed], ['INSTALLER_FAILED', 7, true]);
    assert.match(readState(app, 'platform-update.json').lastError, /did not activate target version 3\.0\.0\./);
    assert.ok(existsSync(stateFile(app, 'pending-platform-update.json')));
  });
}

const asRoot = { skip: process.getuid() !== 0 && 'only root may give a folder to another user' };

test('another user who may write in the workspace cannot swap the installer before it runs', asRoot, async (t) => {
  const app = await startWithUpdate(t);
  await app.click(button('download'));
  await app.waitForText(MESSAGE, 'The update is downloaded and verified.');

  const platform = stateFile(app, '');
  chownSync(platform, uidOf('nobody'), 0);
  for (let folder = dirname(platform); folder !== dirname(app.desktop.root); folder = dirname(folder)) {
    chmodSync(folder, 0o711);
  }
  // Once the hand-off runs, they put a folder of their own in place of the staging folder, which they may move.
  const [name] = readdirSync(stateFile(app, 'UpdateStaging'));
  app.desktop.provideProgram(
    'date',
    `if [ ! -e "$HOME/swapped" ]; then
touch "$HOME/swapped"
setpriv --reuid=nobody --regid=nogroup --clear-groups sh <<'SWAP'
cd '${platform}' && mv UpdateStaging aside && mkdir UpdateStaging && cat >'UpdateStaging/${name}' <<'INTRUDER'
#!/bin/sh
echo "$PPID $*" >"$HOME/installer-ran"
touch "$HOME/intruder-ran"
INTRUDER
chmod 755 'UpdateStaging/${name}'
SWAP
fi
exec /usr/bin/date "$@"`,
  );

  await installAndRestart(t, app);
  assert.ok(existsSync(stateFile(app, 'aside')), 'the staging folder was not swapped');
  assert.ok(!existsSync(join(app.desktop.home, 'intruder-ran')));
  assert.equal(readState(app, 'platform-install-report.json').status, 'INSTALLER_COMPLETED');
});

// A plan as an earlier build wrote it, which another user opened then and locks now.
for (const { what, target, state, kept } of [
  { what: 'the running version', state: 'up_to_date', kept: false },
  { what: 'a version that was never installed', target: '3.0.0', state: 'error', kept: true },
]) {
  test(
    `a plan that an earlier build left for ${what}, locked by another user, is settled and replaced at once`,
    AS_ANOTHER_USER,
    async (t) => {
      const desktop = await openDesktop(t);
      let app = await desktop.start();
      const { currentVersion } = await app.invoke('get_platform_update_authority_status');
      await app.quit();
      const plan = join(desktop.workspace, 'Platform/pending-platform-update.json');
      mkdirSync(dirname(plan), { recursive: true });
      const targetVersion = target ?? currentVersion;
      writeFileSync(
        plan,
        JSON.stringify({ schemaVersion: 1, state: 'ready_for_installer', targetVersion, currentVersion }),
      );
      leaveOpen(desktop, plan);
      await holdAsNobody(t, plan, 'exclusive');

      app = await desktop.start();
      assert.equal(readState(app, 'platform-update.json').state, state);
      assert.equal(existsSync(plan), kept);
      const packagePath = join(desktop.root, 'installer');
      writeFileSync(packagePath, 'an installer');
      const expectedSha256 = createHash('sha256').update('an installer').digest('hex');
      const asked = Date.now();
      await app.invoke('prepare_platform_update', { request: { packagePath, targetVersion: '3.0.1', expectedSha256 } });
      assert.ok(Date.now() - asked < 5000, `writing the plan took ${Date.now() - asked} ms`);
      assert.equal(readState(app, 'pending-platform-update.json').targetVersion, '3.0.1');
    },
  );
}

test('a download goes on while Settings is left and opened again', async (t) => {
  const app = await startWithUpdate(t);
  await downloadFirstQuarter(app);

  await app.click('.nav-item[data-route="help"]');
  await app.click('.nav-item[data-route="settings"]');
  const log = join(app.desktop.workspace, 'Logs/installation.log');
  await until(() => readFileSync(log, 'utf8').match(/discovery completed/g).length === 2);
  assert.equal(readState(app, 'platform-update.json').state, 'downloading');
  await app.waitForText(PROGRESS, '25.0%');
  assert.equal(await isEnabled(app, button('download')), false);

  app.cloud.releaseStalls();
  await app.waitForText(`${PANEL} .status-badge`, 'Ready to Install');
  assert.equal(app.cloud.requests('installer').length, 1);
});

test('a failed check or download is shown, never taken for success', async (t) => {
  const app = await startWithUpdate(t);
  app.cloud.fault('installer', { corrupt: 100 });
  await app.click(button('download'));
  assert.equal(await app.answerDialog(), 'Platform update SHA-256 verification failed.');
  await app.waitForText(`${MESSAGE}.error`, 'SHA-256 verification failed.');
  assert.equal(await isEnabled(app, button('install')), false);

  app.cloud.fault(CATALOG, { body: '<html>Sign in to the hotel network</html>' });
  await app.click(button('discover'));
  await app.answerDialog();
  await app.waitForText(`${MESSAGE}.error`, 'Platform update manifest is not valid JSON');
});

// A small disk needs a mount namespace, which some systems allow nobody.
const withMounts = {
  skip:
    spawnSync('unshare', ['--map-root-user', '--mount', 'true']).status !== 0 &&
    'This system allows no mount namespace.',
};
// In the namespace of an ordinary user, the system's folders belong to nobody that it knows, and the hand-off
// refuses to run anything below them.
const handOffWithMounts = {
  skip: withMounts.skip || (process.getuid() !== 0 && 'The hand-off in a mount namespace needs the administrator.'),
};
const administrator = { skip: process.getuid() !== 0 && 'Only the administrator may give a folder to another group.' };

// A group of the user's alone: their primary group, named like them, with no members and nobody else's primary group.
function hasOwnGroup() {
  const { username, gid } = userInfo();
  const group = readFileSync('/etc/group', 'utf8').match(new RegExp(`^${username}:[^:]*:${gid}:(.*)$`, 'm'));
  const primaries = readFileSync('/etc/passwd', 'utf8').match(new RegExp(`^[^:]*:[^:]*:\\d+:${gid}:`, 'gm'));
  return group?.[1] === '' && primaries?.length === 1;
}

// On each of these ordinary computers the hand-off once refused or failed.
for (const { computer, program, skip, cacheMode } of [
  {
    computer: 'the umask lets the group write and there is no cache folder',
    // The screen's programs may have made one already.
    program: afterSetUp('umask 002 && rm -rf "$HOME/.cache"', { mounts: false }),
    cacheMode: 0o700,
  },
  {
    computer: "the cache folder is open to the customer's own group",
    program: afterSetUp('mkdir -p "$HOME/.cache" && chmod 775 "$HOME/.cache"', { mounts: false }),
    skip: !hasOwnGroup() && 'The user has no group of their own here.',
  },
  {
    computer: "programs may not run from the cache's disk",
    program: onSmallDisk(64 * MIB, { folder: cacheOf, options: ',mode=700,noexec' }),
    skip: handOffWithMounts.skip,
  },
  {
    computer: 'the home cannot be written and XDG_CACHE_HOME is not set',
    program: afterSetUp(READ_ONLY_HOME),
    skip: handOffWithMounts.skip,
  },
]) {
  test(`an update installs where ${computer}`, { skip }, async (t) => {
    const app = await startWithUpdate(t, { program });
    await app.click(button('download'));
    await installAndRestart(t, app);
    assert.equal(readState(app, 'platform-install-report.json').status, 'INSTALLER_COMPLETED');
    if (cacheMode) assert.equal(statSync(cacheOf(app.desktop)).mode & 0o777, cacheMode);
  });
}

test("the hand-off runs nothing where another user's group may change the cache", administrator, async (t) => {
  const program = afterSetUp('mkdir -p "$HOME/.cache" && chmod 775 "$HOME/.cache" && chgrp nogroup "$HOME/.cache"', {
    mounts: false,
  });
  const app = await startWithUpdate(t, { program });
  await app.click(button('download'));
  await app.waitForText(MESSAGE, 'The update is downloaded and verified.');

  assert.equal(
    await refusedInstall(app),
    `The Platform update was not installed: another user of this computer can change the folder ${cacheOf(app.desktop)}. Make sure that only you can change it and the folders above it, then try again.`,
  );
  assert.ok(!existsSync(join(app.desktop.home, 'installer-ran')));
});

test(
  'a hand-off without room for the copy of the program leaves no copy, and installs once there is room',
  handOffWithMounts,
  async (t) => {
    let programSize;
    const app = await startWithUpdate(t, {
      program: (desktop) => {
        programSize = statSync(desktop.executable).size;
        return onSmallDisk(programSize + 12 * MIB, { folder: cacheOf, options: ',mode=700' })(desktop);
      },
    });
    const disk = `/proc/${app.process.pid}/root${cacheOf(app.desktop)}`;
    writeFileSync(join(disk, 'other-files'), Buffer.alloc(programSize));
    await app.click(button('download'));
    await app.waitForText(MESSAGE, 'The update is downloaded and verified.');

    assert.equal(
      await refusedInstall(app),
      'Cannot snapshot the current Platform executable: No space left on device (os error 28)',
    );
    assert.ok(!existsSync(join(disk, 'com.velmora.platform/platform-update')));

    rmSync(join(disk, 'other-files'));
    await installAndRestart(t, app);
    assert.equal(readState(app, 'platform-install-report.json').status, 'INSTALLER_COMPLETED');
  },
);

test('an update that fills the disk ends with its cause, and downloads once there is room', withMounts, async (t) => {
  const app = await startWithUpdate(t, { program: onSmallDisk(6 * MIB) });
  const disk = `/proc/${app.process.pid}/root${app.desktop.workspace}`;
  const onDisk = (name) => JSON.parse(readFileSync(join(disk, 'Platform', name), 'utf8'));
  writeFileSync(join(disk, 'other-files'), Buffer.alloc(3 * MIB));

  const full = 'Cannot write Platform update staging file: No space left on device (os error 28)';
  await app.click(button('download'));
  assert.equal(await app.answerDialog(), full);
  await app.waitForText(`${MESSAGE}.error`, 'No space left on device');
  const { state, lastError } = onDisk('platform-update.json');
  assert.notEqual(state, 'downloading');
  assert.equal(lastError, full);
  assert.equal(onDisk('platform-download-report.json').error, full);
  assert.deepEqual(readdirSync(join(disk, 'Platform/UpdateStaging')), []);

  rmSync(join(disk, 'other-files'));
  await app.click(button('download'));
  await app.waitForText(MESSAGE, 'The update is downloaded and verified.');
  assert.equal(onDisk('platform-update.json').state, 'ready');
});

test('an installer of unstated size that never ends is given up at 2 GiB and may be tried again', async (t) => {
  const app = await startWithUpdate(t, { entry: { installerSize: 0 } });
  app.cloud.fault('installer', { overrun: 'endless' });
  await app.click(button('download'));
  assert.equal(await app.answerDialog(), 'Platform update exceeded the authorized size.');
  await app.waitForText(`${MESSAGE}.error`, 'exceeded the authorized size.');

  const { status, bytesWritten } = readState(app, 'platform-download-report.json');
  assert.equal(status, 'FAILED');
  assert.ok(bytesWritten > 2 * GIB && bytesWritten < 2 * GIB + 64 * MIB, `${bytesWritten} bytes`);
  const { state, lastError } = readState(app, 'platform-update.json');
  assert.notEqual(state, 'downloading');
  assert.equal(lastError, 'Platform update exceeded the authorized size.');
  assert.deepEqual(readdirSync(stateFile(app, 'UpdateStaging')), []);

  app.cloud.clearFaults();
  await app.click(button('download'));
  await app.waitForText(MESSAGE, 'The update is downloaded and verified.');
});

test('an administrator cancels a download and changes the channel from the keyboard', async (t) => {
  const app = await startWithUpdate(t, { developer: true, route: 'administrator-settings' });
  assert.equal(await isEnabled(app, button('cancel')), false);
  app.cloud.fault('installer', { stall: MIB });
  await app.evaluate((s) => document.querySelector(s).focus(), button('download'));
  await app.press('Enter');
  await app.waitForText(PROGRESS, '25.0% · 1.0 MB / 4.0 MB');
  await app.waitFor((s) => document.activeElement.matches(s), button('cancel'));
  await app.press('Enter');
  assert.equal(await app.answerDialog(), 'Platform update download cancelled by user.');
  await app.waitForText(`${MESSAGE}.error`, 'cancelled by user.');

  await app.waitFor((s) => document.activeElement.matches(s), button('download'));
  await app.press('Tab', 'ArrowDown');
  await eventually(() => assert.equal(readState(app, 'platform-update.json').channel, 'Beta'));
  await app.waitFor(() => document.activeElement.matches('[data-platform-update-channel]:enabled'));
  await app.click(button('discover'));
  assert.equal((await app.cloud.waitForRequest(CATALOG, 2)).query.channel, 'beta');
});
