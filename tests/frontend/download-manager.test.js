import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import {
  fakeBridge,
  fakeStorage,
  hold as holdCommand,
  importFreshModule,
  importModule,
  recordEvents,
} from './support/page.js';

const storage = fakeStorage();
const { initializeAuthState, isAuthenticated } = await importModule('auth-state.js');
const { installRelease, performDownloadAction } = await importModule('download-actions.js');
const { findJob, getJobs, removeJobs } = await importModule('download-jobs.js');
const { classifyError } = await importModule('error-recovery.js');
const { findInstalledRecord, getOwnedProducts, loadPackageManager } = await importModule('package-manager.js');
const { announce } = await importModule('page-events.js');

const TOKEN = `qzd_${'ab'.repeat(32)}`;
const release = (revision, version) => ({
  packageId: `p${revision}`,
  revision,
  version,
  packageFile: 'p.qzp',
  sha256: 'a',
});
const MANIFEST = {
  manifest: {
    products: [{ id: 'live-zenthra', name: 'Zenlo', sku: 'Z', releases: [release(1, '1.10.0'), release(2, '1.9.0')] }],
  },
};

// One bridge for all tests, as on a page: the pipeline subscribes to progress only once.
const commands = {};
const { calls, emit } = fakeBridge(commands);
const callsOf = (name) => calls.filter(({ command }) => command === name).map(({ args }) => args);

const hold = (command) => holdCommand(commands, command);

beforeEach(async () => {
  Object.assign(commands, {
    get_product_packages: { products: [] },
    load_cloud_product_manifest: MANIFEST,
    create_package_download_session: { token: TOKEN, size: 1000, sha256: 'granted' },
    download_secure_package: { localPath: '/cache/p.qzp', bytesWritten: 1000 },
    verify_package_integrity: {},
    install_protected_product_package: {},
    record_product_download_failure: null,
    cancel_secure_package_download: false,
  });
  removeJobs(() => true);
  await loadPackageManager();
  calls.length = 0;
});

test('error texts land in their classes', () => {
  const cases = [
    ['Download cancelled by user.', 'QZ-CANCELLED'],
    ['Secure download session failed · HTTP 401 · server: Expired.', 'QZ-AUTH'],
    ['The Cloud session is not authenticated.', 'QZ-AUTH'],
    ['Cannot create Device Delivery Identity directory: Permission denied', 'QZ-DELIVERY-IDENTITY'],
    ['Secure package gateway returned HTTP 403.', 'QZ-ACCESS'],
    ['Secure package gateway returned HTTP 404.', 'QZ-RELEASE'],
    ['Package integrity failed: SHA-256 mismatch. Expected a401f, calculated 404e.', 'QZ-INTEGRITY'],
    ['Package stream exceeded the authorized size.', 'QZ-INTEGRITY'],
    ['The package is too large to download: 401 bytes stated, at most 400 bytes accepted.', 'QZ-INTEGRITY'],
    ['Secure download authorization timed out.', 'QZ-AUTH-TIMEOUT'],
    ['Secure download session request failed: error sending request for url (https://x/)', 'QZ-NETWORK'],
    [
      'Secure download session request failed: error sending request for url (https://x/?a=(b)): Failed to ' +
        'connect to x port 443 after 401 ms: Could not connect to server',
      'QZ-NETWORK',
    ],
    [
      'Secure download session request failed: error sending request for url (https://x/): SSL certificate ' +
        'problem: certificate signature failure',
      'QZ-NETWORK',
    ],
    ['Incomplete package transfer: expected 900 bytes, received 401 bytes.', 'QZ-NETWORK'],
    ['Cannot install protected product package: No space left on device (os error 28)', 'QZ-STORAGE'],
    ['Cannot commit protected product installation: Directory not empty', 'QZ-INSTALL'],
    ['Something else.', 'QZ-UNKNOWN'],
  ];
  for (const [text, code] of cases) assert.equal(classifyError(text).code, code, text);
});

test('the technical text loses its secrets and its excess', () => {
  const { technicalError } = classifyError(
    `Authorization: Bearer s3cret, "password": "s3cret \\" s3cret", token=s3cret ${TOKEN} ${'x'.repeat(5000)}`,
  );
  assert.doesNotMatch(technicalError, /s3cret|qzd_/);
  assert.equal(technicalError.length, 4000);
});

test('a failed phase is recorded under its name, and nothing runs after it', async () => {
  const phases = {
    authorization: 'create_package_download_session',
    download: 'download_secure_package',
    verification: 'verify_package_integrity',
    installation: 'install_protected_product_package',
  };
  for (const [phase, command] of Object.entries(phases).reverse()) {
    commands[command] = () => Promise.reject(`network down ${TOKEN}`);
    await assert.rejects(performDownloadAction('customer-download', '', { productId: 'zenlo' }), /connection/);
    const failure = { productId: 'live-zenthra', packageId: 'p1', revision: 1, phase, errorCode: 'QZ-NETWORK' };
    const [failed, recorded, discarded] = calls.slice(-3);
    assert.equal(failed.command, command);
    assert.deepEqual(recorded.args, { ...failure, technicalError: 'network down [REDACTED]' });
    assert.deepEqual(discarded, { command: 'cancel_secure_package_download', args: { jobId: getJobs()[0].id } });
  }
  assert.equal(getJobs().length, 1);
});

test('a failure that says the sign-in is no longer valid ends it, and no other does', async () => {
  const cases = [
    ['create_package_download_session', 'Secure download session failed · HTTP 401 · server: Expired.', false],
    ['create_package_download_session', 'The Cloud session is not authenticated.', false],
    ['download_secure_package', 'Secure package gateway returned HTTP 401.', true],
    ['create_package_download_session', 'Secure download session failed · HTTP 403 · server: Not yours.', true],
    ['create_package_download_session', 'Secure download authorization timed out.', true],
  ];
  const answers = { ...commands };
  const events = recordEvents('qz:auth-state');
  for (const [command, failure, signedIn] of cases) {
    Object.assign(commands, answers, {
      get_cloud_auth_state: { authenticated: true },
      clear_cloud_auth_state: () => !(commands.get_cloud_auth_state = null),
      [command]: () => Promise.reject(failure),
    });
    await initializeAuthState({ validateSavedSession: false });
    await loadPackageManager();
    calls.length = events.length = 0;

    assert.equal((await installRelease('zenlo')).state, 'failed');
    assert.equal(isAuthenticated(), signedIn, failure);
    assert.deepEqual(events, signedIn ? [] : [['qz:auth-state', null]]);
    assert.equal(callsOf('clear_cloud_auth_state').length, signedIn ? 0 : 1);
  }
});

/** Starts installing zenlo with a transfer that the cancel command stops, once it has refused that many times. */
async function stoppableInstallation(refusals = 0) {
  const transfer = hold('download_secure_package');
  commands.cancel_secure_package_download = () => {
    if (callsOf('cancel_secure_package_download').length <= refusals) return false;
    transfer.reject('Download cancelled by user.');
    return true;
  };
  const installing = installRelease('zenlo');
  const { jobId } = await transfer.called;
  return { installing, jobId };
}

test('a cancel that overtakes the download is repeated, and is no failure', async () => {
  const { installing, jobId } = await stoppableInstallation(1);
  await performDownloadAction('cancel', jobId);
  assert.equal((await installing).state, 'cancelled');
  assert.deepEqual(callsOf('record_product_download_failure'), []);
});

test('a removed job stops its transfer first and is gone for good, and a refresh asks the cloud again', async () => {
  const { installing, jobId } = await stoppableInstallation();
  await performDownloadAction('remove', jobId);
  assert.equal((await installing).state, 'cancelled');
  assert.deepEqual(getJobs(), []);
  assert.deepEqual([...storage.values()], ['[]']);
  assert.deepEqual(callsOf('record_product_download_failure'), []);
  await assert.rejects(performDownloadAction('retry', jobId), { message: 'Download job not found.' });

  await performDownloadAction('refresh-catalog');
  assert.deepEqual(
    callsOf('load_cloud_product_manifest').map(({ forceRefresh }) => forceRefresh),
    [true],
  );
});

test('a job that ends without installing has its package discarded before it shows its end', async () => {
  const refuse = (command) => () => {
    commands[command] = () => Promise.reject('Package integrity failed: SHA-256 mismatch.');
    return installRelease('zenlo');
  };
  const stopDuringCheck = (action) => async () => {
    const check = hold('verify_package_integrity');
    const installing = installRelease('zenlo');
    await check.called;
    const stopping = performDownloadAction(action, getJobs()[0].id);
    check.resolve({});
    await stopping;
    return installing;
  };
  const cases = [
    [refuse('verify_package_integrity'), 'verifying', 'failed'],
    [refuse('install_protected_product_package'), 'installing', 'failed'],
    [stopDuringCheck('cancel'), 'verified', 'cancelled'],
    [stopDuringCheck('pause'), 'verified', 'paused'],
    [() => installRelease('zenlo'), null, 'installed'],
  ];
  for (const [run, stateWhenDiscarded, endState] of cases) {
    Object.assign(commands, { verify_package_integrity: {}, install_protected_product_package: {} });
    const discarded = [];
    commands.cancel_secure_package_download = ({ jobId }) => discarded.push([jobId, findJob(jobId).state]) && false;
    const job = await run();
    assert.equal(job.state, endState);
    assert.deepEqual(discarded, stateWhenDiscarded ? [[job.id, stateWhenDiscarded]] : [], endState);
  }
});

test('a job replaced before it installed has its package discarded, and an installed one has none left', async () => {
  const discarded = [];
  commands.cancel_secure_package_download = ({ jobId }) => discarded.push(jobId) && false;
  const downloaded = await performDownloadAction('queue-release', '', { productId: 'zenlo' });
  await performDownloadAction('download', downloaded.id);
  assert.equal(downloaded.state, 'downloaded');

  assert.equal((await installRelease('zenlo')).state, 'installed');
  await installRelease('zenlo');
  assert.deepEqual(discarded, [downloaded.id]);
});

test('a cancel need not wait for the cloud, and its late grant starts nothing', async () => {
  const authorization = hold('create_package_download_session');
  const installing = installRelease('zenlo');
  await authorization.called;
  await performDownloadAction('cancel', getJobs()[0].id);
  authorization.resolve({ token: TOKEN });
  assert.equal((await installing).state, 'cancelled');
  assert.deepEqual(callsOf('download_secure_package'), []);
});

test('a running job follows its own progress, excludes rivals, stores no token and comes back paused', async () => {
  const transfer = hold('download_secure_package');
  const installing = installRelease('zenlo');
  const { jobId } = await transfer.called;
  emit('qz-download-progress', { jobId, downloadedBytes: 500, totalBytes: 1000, progress: 50 });
  emit('qz-download-progress', { jobId: 'other', downloadedBytes: 900, totalBytes: 1000, progress: 90 });
  assert.equal(getJobs()[0].downloadedBytes, 500);

  await assert.rejects(installRelease('zenlo', 'p2'), /Another release/);
  const again = installRelease('zenlo', 'p1');

  const [[key, stored]] = storage;
  assert.ok(!stored.includes(TOKEN));
  storage.set(key, JSON.stringify([null, { id: 7 }, ...JSON.parse(stored)]));
  const restarted = await importFreshModule('download-jobs.js');
  assert.deepEqual(
    restarted.getJobs().map(({ id, state }) => [id, state]),
    [[jobId, 'paused']],
  );

  transfer.resolve({ localPath: '/cache/p.qzp', bytesWritten: 1000 });
  assert.equal(await again, await installing);
  assert.deepEqual(
    callsOf('verify_package_integrity').map((args) => args.expectedSha256),
    ['granted'],
  );
});

test('an installation that the program ended on is done when the registry holds its release', async () => {
  commands.get_product_packages = { products: [{ id: 'zenlo', installed: true, ...release(1, '1.10.0') }] };
  await loadPackageManager();
  const job = (id, productId, state, revision = 1) => ({ id, productId, packageId: `p${revision}`, revision, state });
  const cases = [
    [job('installing', 'live-zenthra', 'installing'), 'installed'],
    [job('finalizing', 'zenlo', 'finalizing'), 'installed'],
    [job('downloading', 'zenlo', 'downloading'), 'paused'],
    [job('verified', 'zenlo', 'verified'), 'verified'],
    [job('other revision', 'zenlo', 'installing', 2), 'paused'],
    [job('other product', 'lantern-grid', 'installing'), 'paused'],
  ];
  storage.set('qz-download-jobs-v1', JSON.stringify(cases.map(([stored]) => ({ ...stored, progress: 90 }))));

  const restarted = await importFreshModule('download-jobs.js');
  const states = restarted.getJobs().map(({ id, state, progress }) => [id, state, state === 'installed' && progress]);
  assert.deepEqual(
    states,
    cases.map(([{ id }, state]) => [id, state, state === 'installed' && 100]),
  );
  assert.deepEqual(JSON.parse(storage.get('qz-download-jobs-v1')), restarted.getJobs());
});

test('an older version needs consent, whatever its revision and under whichever id it is installed', async () => {
  commands.get_product_packages = { products: [{ id: 'zenlo', installed: true, ...release(1, '1.10.0') }] };
  await loadPackageManager();
  assert.ok(findInstalledRecord(getOwnedProducts()[0]));

  window.confirm = () => false;
  assert.equal(await installRelease('live-zenthra', 'p2'), null);
  assert.equal((await installRelease('live-zenthra', 'p1')).state, 'installed');
  window.confirm = () => true;
  assert.equal((await installRelease('live-zenthra', 'p2')).state, 'installed');
});

test('unknown actions and jobs are refused', async () => {
  await assert.rejects(performDownloadAction('constructor'), { message: 'Unknown download action: constructor' });
  await assert.rejects(performDownloadAction('pause', 'gone'), { message: 'Download job not found.' });
});

test('loading fails only when both halves do, and a sign-out discards a manifest on its way', async () => {
  const manifest = hold('load_cloud_product_manifest');
  const loading = loadPackageManager();
  await manifest.called;
  announce('qz:auth-state', null);
  manifest.resolve(MANIFEST);
  await loading;
  assert.deepEqual(getOwnedProducts(), []);

  commands.load_cloud_product_manifest = () => Promise.reject('offline');
  await loadPackageManager();
  commands.get_product_packages = () => Promise.reject('broken');
  await assert.rejects(loadPackageManager(), /offline/);
});
