import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { openRoute, passWelcome } from './support/customer.js';
import { startApp, until } from './support/harness.js';

const DIALOG = 'Select Support Attachments';
const SELECT = '[data-action="select-support-attachments"]';
const MIB = 1024 * 1024;

async function openSupport(t, options) {
  const app = await passWelcome(await startApp(t, options));
  await openRoute(app, 'support');
  await app.waitFor('#support-request-form');
  return app;
}

const problems = (app) => app.texts('.has-error .support-error');
const collect = (app) => app.evaluate(async () => (await import('/modules/support.js')).collectSupportRequest());

async function choose(app, name, value) {
  await app.evaluate((list, entry) => (document.querySelector(list).value = entry), `#support-${name}`, value);
}

async function pickNewFile(app, name, size) {
  const path = join(app.desktop.home, name);
  writeFileSync(path, Buffer.alloc(size));
  await app.click(SELECT);
  await app.screen.pickFile(DIALOG, path);
  return path;
}

test('the form names each mistake, accepts a whole request and sends nothing', async (t) => {
  const app = await openSupport(t, { cloud: true });
  await app.click('[data-action="validate-support-request"]');
  await app.waitForText('#support-form-status.error', 'Please correct all highlighted');
  const [required, unconfirmed] = ['This field is required.', 'This confirmation is required.'];
  assert.deepEqual(await problems(app), [...Array(6).fill(required), unconfirmed, unconfirmed]);
  await app.waitFor('#support-fullName:focus[aria-invalid="true"]');

  const fill = async (fields) => {
    for (const [name, text] of Object.entries(fields)) await app.type(`#support-${name}`, text);
  };
  await choose(app, 'country', 'Türkiye');
  await choose(app, 'product', 'Brisvane');
  await fill({ message: 'Too short.', subject: '      ', email: 'ada@', fullName: 'A' });
  await app.press('Enter');
  await app.waitForGone('#support-country[aria-invalid]');
  assert.deepEqual((await problems(app)).slice(0, 4), [
    'Enter at least 2 characters.',
    'Enter a valid email address.',
    required,
    'Enter at least 20 characters.',
  ]);
  assert.equal(await app.text('.support-counter'), '10 / 4000');

  // The message's limit of 4000 is left out: typing that much takes long.
  const limits = { fullName: 100, email: 254, subject: 140 };
  await fill(Object.fromEntries(Object.entries(limits).map(([name, limit]) => [name, 'x'.repeat(limit + 1)])));
  const lengths = (names) =>
    app.evaluate((n) => n.map((name) => document.getElementById(`support-${name}`).value.length), names);
  assert.deepEqual(await lengths(Object.keys(limits)), Object.values(limits));

  await fill({
    message: 'The product does not start.',
    subject: 'No start',
    email: 'ADA@Example.test',
    fullName: ' Ada L ',
  });
  await app.press('Enter');
  await app.waitFor('#support-ageConfirmed-button:focus');
  await app.press('Space', 'Tab', 'Space');
  await app.waitForGone('.has-error');

  app.cloud.clearRequests();
  await app.evaluate(() => {
    window.commands = [];
    window.__HOST_BRIDGE__.core.invoke = (command) => window.commands.push(command);
  });
  await app.press('Tab', 'Enter');
  await app.waitForText('#support-form-status.warning', 'No information has been sent in this build.');
  assert.deepEqual(await collect(app), {
    contractVersion: '1.0',
    fullName: 'Ada L',
    email: 'ada@example.test',
    country: 'Türkiye',
    product: 'Brisvane',
    subject: 'No start',
    message: 'The product does not start.',
    platformVersion: '2.7.24',
    ageConfirmed: true,
    supportPrivacyConfirmed: true,
    attachments: [],
  });
  assert.deepEqual([await app.evaluate(() => window.commands), app.cloud.requests()], [[], []]);
  assert.deepEqual(app.consoleErrors(), []);
});

test('attachments come from the file dialog, and last until the page is left', async (t) => {
  const app = await openSupport(t);
  await app.click(SELECT);
  await app.screen.close(DIALOG);
  await until(async () => (await app.screen.windows()).length === 1, 'the dialog to close');
  const report = await pickNewFile(app, 'REPORT.PDF', 2 * MIB);
  await app.waitForText('#support-attachment-label', '1 attachment');

  await pickNewFile(app, 'photo.png', 2 * MIB + 1);
  await app.waitForText('.has-error #support-attachments-error', 'photo.png exceeds the 2 MB limit.');
  await pickNewFile(app, '<b>.txt', 1023);
  await app.waitForText('#support-attachment-count', '2 / 3');
  assert.deepEqual(await app.texts('.support-attachment'), ['REPORT.PDF 2.00 MB Remove', '<b>.txt 1023 B Remove']);
  assert.deepEqual(await problems(app), []);

  await app.click('[aria-label="Remove <b>.txt"]');
  await app.waitFor(`${SELECT}:focus`);
  assert.deepEqual((await collect(app)).attachments, [
    { path: report, name: 'REPORT.PDF', size: 2 * MIB, extension: 'pdf' },
  ]);

  await openRoute(app, 'help');
  await openRoute(app, 'support');
  await app.waitForText('#support-attachment-summary', 'No attachments selected.');
});

test('a file chosen after a long look, and refused, leaves the program running', async (t) => {
  const app = await openSupport(t);
  const path = join(app.desktop.home, 'logs.zip');
  writeFileSync(path, 'PK');
  await app.click(SELECT);
  await app.screen.window(DIALOG);
  await sleep(12_000);
  await app.screen.pickFile(DIALOG, path);
  await app.waitForText('#support-attachments-error', 'logs.zip is not an allowed TXT, PDF, Word or picture file.');

  await app.click('[data-action="validate-support-request"]');
  await app.waitForText('#support-form-status.error', 'Please correct all highlighted');
  await sleep(15_000);
  assert.equal(app.process.status, undefined, app.process.stderr);
  await app.waitForText('#support-attachment-summary', 'No attachments selected.');
});
