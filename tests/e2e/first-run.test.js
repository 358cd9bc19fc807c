import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { openRoute, passWelcome } from './support/customer.js';
import { openDesktop, startApp } from './support/harness.js';

const CARD = '#platform-installation-card';

/** The update and QA panels of the Settings page, out of their loading state. */
async function otherPanelsShow(app) {
  await app.waitForText('#platform-update-authority', 'Platform Updates');
  await app.waitForText('#production-qa-card', 'Run Diagnosis & Export Report');
}

test('the welcome asks once, and again only when the workspace is gone', async (t) => {
  const first = await startApp(t, { cloud: true });
  const { workspace } = first.desktop;
  await first.waitFor('#welcome-experience');
  assert.ok(!existsSync(join(workspace, 'Registry/platform.json')), 'nothing is prepared without consent');

  await first.press('Enter');
  await first.waitFor('.dashboard-product-card');
  assert.ok(existsSync(join(workspace, 'Registry/platform.json')));
  assert.match(await first.text('[data-platform-version]'), /^v\d+\.\d+\.\d+$/);

  const second = await first.restart();
  await second.waitFor('.dashboard-product-card');
  assert.equal(await second.isVisible('#welcome-experience'), false);
  assert.deepEqual(second.consoleErrors(), []);

  rmSync(workspace, { recursive: true });
  await (await second.restart()).waitFor('#welcome-experience');
});

test('a preparation that fails can be tried again', async (t) => {
  const desktop = await openDesktop(t);
  const obstacle = join(desktop.workspace, 'Packages');
  mkdirSync(dirname(obstacle), { recursive: true });
  writeFileSync(obstacle, '');

  const app = await desktop.start();
  await app.click('#welcome-continue');
  await app.waitForText('#welcome-continue', 'TRY AGAIN');

  rmSync(obstacle);
  await passWelcome(app);
  await app.waitForText('#dashboard-product-shelf', 'Products could not be loaded.');
});

test('a pipe in place of the installation log holds up neither the start nor an answer', async (t) => {
  const desktop = await openDesktop(t);
  const log = join(desktop.workspace, 'Logs/installation.log');
  mkdirSync(dirname(log), { recursive: true });
  execFileSync('mkfifo', [log]);

  const app = await passWelcome(await desktop.start());
  assert.equal((await app.invoke('get_programdata_status')).ready, true);
  assert.equal((await app.invoke('get_platform_installation_status')).ready, true);
  const report = await app.invoke('run_protected_pipeline_diagnostics', { audience: 'client' });
  assert.ok(existsSync(report.downloadsZipPath));
  assert.ok(statSync(log).isFIFO());
});

test('Verify finds a deleted folder, and Repair cures it and a damaged report', async (t) => {
  const app = await passWelcome(await startApp(t));
  const folder = join(app.desktop.workspace, 'Backups');
  const report = join(app.desktop.workspace, 'Platform/install-report.json');
  await openRoute(app, 'settings');
  await app.click('[data-action="verify-platform-installation"]');
  await app.waitForText(`${CARD} .status-badge`, 'READY');

  rmSync(folder, { recursive: true });
  await app.click('[data-action="verify-platform-installation"]');
  await app.waitForText(`${CARD} .status-badge`, 'ATTENTION REQUIRED');
  await app.click('[data-action="repair-platform-installation"]');
  assert.match(await app.waitForText(`${CARD} .success`, 'Repair Completed'), /1 folder\(s\) created.*Backups/);
  assert.equal(await app.text(`${CARD} .status-badge`), 'READY');
  assert.ok(existsSync(folder));

  writeFileSync(report, '{ damaged');
  await openRoute(app, 'settings');
  await app.waitForText(`${CARD} .error`, 'installation report');
  await otherPanelsShow(app);
  assert.ok(app.consoleErrors().some((line) => line.includes('Customer Settings mount failed')));
  await app.click('[data-action="repair-platform-installation"]');
  await app.waitForText(`${CARD} .status-badge`, 'READY');
  await otherPanelsShow(app);
  assert.doesNotThrow(() => JSON.parse(readFileSync(report, 'utf8')));
});

test('CONTINUE replaces a preparation record that the start refuses, and the welcome stays away', async (t) => {
  const first = await passWelcome(await startApp(t));
  const record = join(first.desktop.workspace, 'Registry/platform.json');
  await first.quit();
  writeFileSync(record, JSON.stringify({ initialized: true, platformPrepared: false }));

  const second = await passWelcome(await first.desktop.start());
  const third = await second.restart();
  await third.waitFor('.dashboard-hero');
  assert.equal(await third.isVisible('#welcome-experience'), false);
});
