import assert from 'node:assert/strict';
import { appendFileSync, existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { openRoute } from './support/customer.js';
import {
  MESSAGE,
  action,
  cachedFiles,
  installedRecord,
  jobIn,
  openDownloads,
  releaseAction,
  startDeveloper,
} from './support/download-manager.js';
import { until } from './support/harness.js';

const MIB = 1024 * 1024;

function recordedFailures({ desktop }) {
  const log = join(desktop.workspace, 'Logs/protected-runtime-audit.jsonl');
  return existsSync(log) ? readFileSync(log, 'utf8').trim().split('\n').map(JSON.parse) : [];
}

/** Makes the page wait for the answers of that command, which the back end still carries out, until `release()`. */
async function holdAnswers(app, command) {
  await app.evaluate((name) => {
    const bridge = window.__HOST_BRIDGE__.core;
    const invoke = bridge.invoke;
    const released = new Promise((resolve) => (window.releaseHeldAnswers = resolve));
    bridge.invoke = (called, args) => {
      const answer = invoke(called, args);
      return called === name ? released.then(() => answer) : answer;
    };
  }, command);
  return () => app.evaluate(() => window.releaseHeldAnswers());
}

async function jobsIn(app, state) {
  return (await app.texts(`${jobIn(state)} h3`)).length;
}

async function install(app, packageId) {
  await app.click(releaseAction('customer-download', packageId));
  await expectInstalled(app, packageId);
}

async function expectInstalled(app, packageId) {
  await app.waitForText(releaseAction('customer-download', packageId), 'Reinstall');
  await app.waitFor(jobIn('installed'));
  assert.equal((await installedRecord(app)).packageId, packageId);
}

async function verify(app, tone) {
  await app.click(action('launcher:verify'));
  await app.waitFor(`${MESSAGE}.${tone}`);
}

test('a product is installed, verified, found damaged, repaired and played', async (t) => {
  const app = await startDeveloper(t);
  await install(app, 'zenlo-r3');
  await verify(app, 'success');
  assert.deepEqual(cachedFiles(app), []);

  appendFileSync(join((await installedRecord(app)).installPath, 'product-package.zip'), 'x');
  await verify(app, 'error');
  await app.waitForText(releaseAction('customer-download', 'zenlo-r3'), 'Repair');
  await install(app, 'zenlo-r3');
  await verify(app, 'success');

  await app.click(action('launcher:launch'));
  assert.equal(await (await app.productPage('zenlo')).text('#version'), '2.0.0');
  await app.screen.minimize('product-zenlo');
  await until(async () => (await app.screen.window('product-zenlo')).minimized);
  await app.click(action('launcher:focus'));
  await until(async () => (await app.screen.window('product-zenlo')).focused);
  await app.click(action('launcher:stop'));
  await app.waitFor(action('launcher:launch'));
  assert.deepEqual(app.consoleErrors(), []);
});

test('a product moves to a newer release, and to an older one only with consent', async (t) => {
  const app = await startDeveloper(t);
  await install(app, 'zenlo-r2');

  await openRoute(app, 'updates');
  await app.waitForText('#product-updates-body', 'Version 1.1.0 is installed.');
  assert.deepEqual(await app.texts('#product-updates-body .download-release h4'), ['2.0.0', '1.0.0']);
  await app.click(releaseAction('customer-download', 'zenlo-r3'));
  await app.waitForText('#product-updates-body', 'Version 2.0.0 is installed.');

  await openDownloads(app);
  app.cloud.clearRequests();
  await app.click(releaseAction('customer-download', 'zenlo-r1'));
  assert.match(await app.answerDialog({ accept: false }), /2\.0\.0.*older version 1\.0\.0/);
  await app.click(releaseAction('customer-download', 'zenlo-r1'));
  await app.answerDialog();
  await expectInstalled(app, 'zenlo-r1');
  assert.equal(app.cloud.requests('package').length, 1);
  assert.deepEqual(readdirSync(join(app.desktop.workspace, 'ProtectedRuntime/zenlo/releases')), ['r1']);
  assert.deepEqual(app.consoleErrors(), []);
});

test('a transfer shows its progress, is cancelled or paused midway, and resumes after a restart', async (t) => {
  let app = await startDeveloper(t, (cloud) =>
    cloud.publishRelease('zenlo', { version: '3.0.0', fillerBytes: 4 * MIB }),
  );
  app.cloud.fault('package', { stall: 2 * MIB });
  for (const [start, stop, state] of [
    [releaseAction('customer-download', 'zenlo-r4'), 'cancel', 'cancelled'],
    [action('retry'), 'pause', 'paused'],
  ]) {
    await app.click(start);
    await app.waitForText(`${jobIn('downloading')} .download-bytes`, /^[12]\.\d MB of 4\.0 MB$/);
    await app.click(action(stop));
    await app.waitFor(jobIn(state));
    assert.deepEqual(cachedFiles(app), []);
  }
  assert.equal(await installedRecord(app), undefined);
  assert.deepEqual(recordedFailures(app), []);

  app.cloud.clearFaults();
  app = await openDownloads(await app.restart());
  await app.click(action('resume'));
  await expectInstalled(app, 'zenlo-r4');
});

test('each failure gets its class and its record, and leaves the installed release alone', async (t) => {
  const app = await startDeveloper(t, (cloud) => {
    cloud.publishRelease('zenlo', { version: '3.0.0' });
    cloud.publishRelease('zenlo', { version: '4.0.0', forged: true });
    cloud.publishRelease('zenlo', { version: '5.0.0', recipient: '09'.padEnd(64, '0') });
  });
  await install(app, 'zenlo-r3');

  const { cloud } = app;
  const once = (route, fault) => () => cloud.fault(route, { ...fault, times: 1 });
  const cases = [
    ['zenlo-r4', once('api.createPackageDownload', { refuse: 403 }), 'authorization', 'QZ-ACCESS'],
    ['zenlo-r4', once('package', { truncate: 100 }), 'download', 'QZ-NETWORK'],
    ['zenlo-r4', once('package', { overrun: 'endless' }), 'download', 'QZ-INTEGRITY'],
    ['zenlo-r6', null, 'installation', 'QZ-DELIVERY-IDENTITY'],
    ['zenlo-r4', once('package', { corrupt: 2000 }), 'verification', 'QZ-INTEGRITY'],
    ['zenlo-r4', () => cloud.withdraw('zenlo-r4'), 'authorization', 'QZ-RELEASE'],
    ['zenlo-r5', null, 'installation', 'QZ-INTEGRITY'],
    ['zenlo-r5', () => cloud.expireSessions(), 'authorization', 'QZ-AUTH'],
  ];
  for (const [packageId, spoil, , code] of cases) {
    spoil?.();
    await app.click(releaseAction('customer-download', packageId));
    await app.waitForText('.download-error small', `${code} ·`);
    await app.waitFor(`${MESSAGE}.error`);
    assert.deepEqual(cachedFiles(app), [], `${packageId} ${code}`);
  }
  assert.deepEqual(
    recordedFailures(app).map(({ packageId, phase, errorCode }) => [packageId, phase, errorCode]),
    cases.map(([packageId, , phase, code]) => [packageId, phase, code]),
  );
  const report = await app.invoke('verify_installed_protected_product', { productId: 'zenlo' });
  assert.deepEqual([report.accepted, report.version], [true, '2.0.0']);
});

test('a cancel during the check leaves nothing in the cache', async (t) => {
  const app = await startDeveloper(t);
  const release = await holdAnswers(app, 'verify_package_integrity');
  await app.click(releaseAction('customer-download', 'zenlo-r3'));
  await app.waitFor(jobIn('verifying'));
  assert.equal(cachedFiles(app).length, 1);

  await app.click(action('cancel'));
  await release();
  await app.waitForText(jobIn('cancelled'), 'Nothing was changed on this computer.');
  assert.deepEqual(cachedFiles(app), []);
  assert.equal(await installedRecord(app), undefined);
});

test('two products whose files have one name are installed side by side, each from its own package', async (t) => {
  const products = [
    ['notes', 'notes-r1', '1.0.0'],
    ['tasks', 'tasks-r1', '3.0.0'],
  ];
  const app = await startDeveloper(t, (cloud) => {
    for (const [id, , version] of products) cloud.publishProduct({ id, releases: [{ version, packageFile: 'p.qzp' }] });
  });
  // Both jobs are downloaded and checked before either installs.
  const release = await holdAnswers(app, 'verify_package_integrity');
  for (const [, packageId] of products) await app.click(releaseAction('customer-download', packageId));
  await until(async () => (await jobsIn(app, 'verifying')) === 2);
  assert.equal(cachedFiles(app).length, 2);

  await release();
  await until(async () => (await jobsIn(app, 'installed')) === 2);
  const jobs = await app.evaluate(() => JSON.parse(localStorage.getItem('qz-download-jobs-v1')));
  assert.deepEqual(jobs.map(({ productId, packageId, state }) => [productId, packageId, state]).sort(), [
    ['notes', 'notes-r1', 'installed'],
    ['tasks', 'tasks-r1', 'installed'],
  ]);
  const { products: records } = await app.invoke('get_product_packages');
  for (const [id, packageId, version] of products) {
    assert.deepEqual(
      records.filter((record) => record.id === id).map((record) => [record.packageId, record.version]),
      [[packageId, version]],
    );
    const report = await app.invoke('verify_installed_protected_product', { productId: id });
    assert.deepEqual([report.accepted, report.version], [true, version]);
  }
  assert.deepEqual(cachedFiles(app), []);
});

test('a queued job is taken through its phases from the keyboard, and catalogue text stays text', async (t) => {
  const markup = '<img src="x" onerror="document.title = 1">';
  const app = await startDeveloper(t, (cloud) =>
    cloud.publishProduct({ id: 'zenlo', name: markup, releases: [{ version: '3.0.0', notes: markup }] }),
  );
  await app.click('[data-release-info-toggle="zenlo:zenlo-r4"]');
  await app.click(releaseAction('queue-release', 'zenlo-r4'));
  await app.waitForText('.cx-release-info.is-open dd', markup);
  await app.waitForText('.download-job h3', markup);

  await app.click(action('authorize'));
  for (const state of ['authorized', 'downloaded', 'verified']) {
    await app.waitFor(`${jobIn(state)} .primary-btn:focus`);
    await app.press('Enter');
  }
  await expectInstalled(app, 'zenlo-r4');
  assert.equal(app.cloud.requests('api.createPackageDownload').length, 1);
  assert.doesNotMatch(await app.evaluate(() => JSON.stringify(localStorage)), /qzd_/);

  await app.click(action('clear-finished'));
  await app.waitForText('.download-empty', 'No downloads yet');
});

test('a download token that has run out costs the download, not the sign-in', async (t) => {
  const app = await startDeveloper(t);
  await app.click(releaseAction('queue-release', 'zenlo-r3'));
  await app.click(action('authorize'));
  await app.waitFor(jobIn('authorized'));
  app.cloud.expireDownloadTokens();

  await app.click(action('download'));
  await app.waitForText('.download-error small', 'QZ-AUTH · Secure package gateway returned HTTP 401.');
  assert.equal(await app.text('[data-cloud-label]'), 'Cloud Online');
  await app.click(action('retry'));
  await expectInstalled(app, 'zenlo-r3');
});
