// Downloads that take minutes, in a file of their own so that they hold up no other.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { cachedFiles, installedRecord, jobIn, releaseAction, startDeveloper } from './support/download-manager.js';
import { until } from './support/harness.js';

const KIB = 1024;
const MIB = 1024 * KIB;
const PACKAGE_TIME_LIMIT_MS = 300_000;

/** Waits, as long as the slowest download here may take, for the job to end, and gives the error it shows, if any. */
async function jobOutcome(app) {
  const ended = `${jobIn('installed')}, ${jobIn('failed')}`;
  await until(() => app.isVisible(ended), 'the job to end', 2 * PACKAGE_TIME_LIMIT_MS);
  return (await app.texts('.download-error small'))[0];
}

test('a package that takes longer than the time limit on a slow but steady line is installed', async (t) => {
  const app = await startDeveloper(t, (cloud) =>
    cloud.publishRelease('zenlo', { version: '3.0.0', fillerBytes: 16 * MIB }),
  );
  app.cloud.fault('package', { rate: 48 * KIB });
  const started = Date.now();
  await app.click(releaseAction('customer-download', 'zenlo-r4'));
  assert.equal(await jobOutcome(app), undefined);

  assert.ok(Date.now() - started > PACKAGE_TIME_LIMIT_MS);
  await app.waitForText(releaseAction('customer-download', 'zenlo-r4'), 'Reinstall');
  assert.equal((await installedRecord(app)).packageId, 'zenlo-r4');
  const report = await app.invoke('verify_installed_protected_product', { productId: 'zenlo' });
  assert.deepEqual([report.accepted, report.version], [true, '3.0.0']);
  assert.equal(app.cloud.requests('package').length, 1);
  const [job] = await app.evaluate(() => JSON.parse(localStorage.getItem('qz-download-jobs-v1')));
  assert.ok(job.totalBytes >= 16 * MIB, `${job.totalBytes} bytes`);
});

test('a package whose server falls silent after its first bytes fails within the time limit and leaves no file', async (t) => {
  const app = await startDeveloper(t);
  app.cloud.fault('package', { stall: 100 });
  const started = Date.now();
  await app.click(releaseAction('customer-download', 'zenlo-r3'));
  await app.cloud.waitForStall('package');
  assert.equal(await jobOutcome(app), 'QZ-NETWORK · Cannot read protected package stream: operation timed out');

  assert.ok(Date.now() - started < PACKAGE_TIME_LIMIT_MS);
  await app.waitFor(jobIn('failed'));
  assert.deepEqual(cachedFiles(app), []);
  assert.equal(await installedRecord(app), undefined);
});
