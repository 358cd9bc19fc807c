import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { openRoute, passWelcome, signIn } from './support/customer.js';
import { eventually, startApp } from './support/harness.js';

const SELF_TEST = '#run-platform-qa-button';
const DIAGNOSIS = '#run-diagnostic-export-button';
const BADGE = '#diagnostic-export-badge';

async function run(app, button) {
  await app.waitFor(button);
  // Marks what is shown now, so that it is not taken for the new result.
  const area = button === SELF_TEST ? '#qa-result' : '#diagnostic-export-result';
  await app.evaluate((s) => document.querySelector(`${s} > *`).classList.add('earlier'), area);
  await app.evaluate((s) => document.querySelector(s).focus(), button);
  await app.press('Enter');
  await app.waitForGone(`${area} .earlier`);
  await app.waitFor(`${button}:enabled`);
  return app.text(`${area} > *`);
}

const failedRows = (app) => app.texts('.diagnostic-check.error[open] code');

async function exportedZip(app) {
  const line = await app.text('#diagnostic-export-result .qa-report-path');
  return line.replace('Windows Downloads ZIP: ', '');
}

const unzip = (...args) => execFileSync('unzip', args, { encoding: 'utf8' });

/** A customer of an installed Platform who has signed in and installed one product, on the settings page. */
async function startHealthy(t, options = {}) {
  const app = await passWelcome(await startApp(t, { cloud: true, installed: true, ...options }));
  await signIn(app);
  await app.click('[data-product="zenlo"] [data-download-action="customer-download"]');
  await app.waitFor('[data-product="zenlo"][data-standing="ready"]');
  await openRoute(app, 'settings');
  return app;
}

test('a fresh installation is healthy, and damage shows in its own row', async (t) => {
  const app = await startHealthy(t);
  assert.equal(await run(app, SELF_TEST), 'Platform Test: PASSED 12 checks passed');
  assert.equal(await app.text(`${SELF_TEST}:focus`), 'Run Platform Test');
  assert.equal(await run(app, DIAGNOSIS), 'DIAGNOSIS PASSED 11 passed · 0 warnings · 0 failed');
  assert.equal(await app.text(`${BADGE}.verified`), 'PASSED');
  const generated = (await app.texts('.diagnostic-export-summary > div')).find((cell) => cell.startsWith('Generated'));
  assert.match(generated, /^Generated [^:]*\b20\d\d\b.* \d\d:\d\d:\d\d/);

  const [{ installPath }] = (await app.invoke('get_product_packages')).products;
  writeFileSync(join(installPath, 'stray.js'), '');
  await app.invoke('verify_installed_protected_product', { productId: 'zenlo' });
  assert.match(await run(app, DIAGNOSIS), /^DIAGNOSIS FAILED 10 passed .* Installed runtime integrity: \w/);
  assert.deepEqual(await failedRows(app), ['installed-integrity']);

  await app.invoke('clear_cloud_auth_state');
  rmSync(join(app.desktop.workspace, 'Packages'), { recursive: true });
  assert.equal(await run(app, SELF_TEST), 'Platform Test: ATTENTION REQUIRED 10 checks passed · 2 need attention');
  await run(app, DIAGNOSIS);
  assert.deepEqual(await failedRows(app), ['platform-structure', 'cloud-session', 'installed-integrity']);
  assert.equal(await app.text(`${BADGE}.error`), 'FAILED');
  assert.deepEqual(app.consoleErrors(), []);
});

test('the exported ZIP opens, and holds none of the secrets that were planted in the logs', async (t) => {
  const app = await startHealthy(t);
  const { accessToken } = await app.invoke('get_cloud_auth_state');
  const { password } = app.cloud.account;
  const downloadToken = app.cloud.requests('package')[0].headers.authorization.replace('Bearer ', '');
  const privateKey = 'c0ffee'.repeat(10);

  const leak = `password=${password} Authorization: Bearer ${accessToken} private_key: ${privateKey}`;
  const carriedJson = JSON.stringify({ download_token: downloadToken, session_token: accessToken });
  // As the grant and the session records name them.
  const records = JSON.stringify({ token: downloadToken, accessToken, privateKey });
  for (const log of ['installation.log', 'protected-runtime-audit.jsonl', 'shortcut-authority.jsonl']) {
    const lines = [leak, JSON.stringify({ detail: carriedJson }), records];
    appendFileSync(join(app.desktop.workspace, 'Logs', log), `${lines.join('\n')}\n`);
  }
  await run(app, DIAGNOSIS);

  const zip = await exportedZip(app);
  assert.deepEqual(readdirSync(app.desktop.downloadsFolder), [zip.split('/').at(-1)]);
  const report = JSON.parse(unzip('-p', zip, 'diagnostic-report.json'));
  assert.match(report.files.runtimeAudit.content, /password="\[REDACTED\]"/);
  assert.equal(report.latestIntegrity.accepted, true);
  for (const secret of [password, accessToken, downloadToken, privateKey, app.cloud.account.email]) {
    assert.ok(!unzip('-p', zip).includes(secret), secret);
  }
  // The customer's export names neither the home folder nor the workspace, and is theirs alone.
  assert.ok(!unzip('-p', zip).includes(app.desktop.home));
  assert.equal(report.files.runtimeAudit.path, '[LOCAL PLATFORM DATA]/Logs/protected-runtime-audit.jsonl');
  assert.equal(statSync(zip).mode & 0o777, 0o600);

  await app.invoke('open_diagnostic_zip', { path: zip });
  await eventually(() => assert.deepEqual(app.desktop.opened(), [zip]));
});

// The logs hold it escaped as JSON, and a document that they carry as text escaped once more.
for (const homeName of ['Ann "A" Lee', 'ann\\x']) {
  test(`the customer's export names the home folder ${homeName} in no form`, async (t) => {
    const app = await startHealthy(t, { homeName });
    await run(app, DIAGNOSIS);
    const exported = unzip('-p', await exportedZip(app));
    const forms = [app.desktop.home];
    while (forms.at(-1).length <= exported.length) {
      const escaped = JSON.stringify(forms.at(-1)).slice(1, -1);
      if (escaped === forms.at(-1)) break;
      forms.push(escaped);
    }
    for (const form of forms) assert.ok(!exported.includes(form), form);
  });
}

test('a run that fails says why, and can be tried again', async (t) => {
  const app = await passWelcome(await startApp(t));
  await openRoute(app, 'settings');
  const { workspace, downloadsFolder } = app.desktop;
  mkdirSync(join(workspace, 'Platform/qa-report.json'));
  rmSync(downloadsFolder, { recursive: true });
  writeFileSync(downloadsFolder, '');

  assert.match(await run(app, SELF_TEST), /^Platform test failed to run: Cannot write Platform QA report: /);
  assert.match(await run(app, DIAGNOSIS), /^DIAGNOSIS ERROR Cannot prepare the Windows Downloads folder: /);
  assert.equal(await app.text(BADGE), 'ERROR');

  rmSync(downloadsFolder);
  assert.match(await run(app, DIAGNOSIS), /^DIAGNOSIS FAILED .* Cloud authentication session: /);
});

test('the administrator sees the build, every row and the offline warning', async (t) => {
  const app = await passWelcome(await startApp(t, { developer: true }));
  await openRoute(app, 'administrator-settings');
  await app.waitForText('#build-command-registry-verification', 'Build verification PASS');
  await app.waitForText('#production-qa-card > .qa-summary-grid', 'Build Mode DEVELOPMENT');
  assert.equal((await app.texts('.qa-command-list .qa-check-row')).length, 60);

  assert.equal(await run(app, SELF_TEST), 'Overall: PASS 12 passed · 0 warnings · 0 failed');
  assert.equal((await app.texts('#qa-result .qa-check-state.pass')).length, 12);
  await run(app, DIAGNOSIS);
  assert.equal((await app.texts('#production-qa-card .diagnostic-check')).length, 14);
  assert.ok((await app.texts('.diagnostic-check.warning:not([open]) code')).includes('cloud-session'));
  assert.match(await exportedZip(app), /_Admin_unix-\d+\.zip$/);
});
