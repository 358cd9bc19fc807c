import assert from 'node:assert/strict';
import { existsSync, readdirSync, rmSync, truncateSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { openRoute, passWelcome, signIn, submitSignIn } from './support/customer.js';
import { startApp, until } from './support/harness.js';

const MIB = 1024 * 1024;
const MESSAGE = '#products-message';

const standing = (key, name) => `[data-product="${key}"][data-standing="${name}"]`;
const mainButton = (key) => `[data-product="${key}"] .primary-btn`;
const focusedText = (app) => app.evaluate(() => document.activeElement.textContent.trim());

/** A new customer on MY On-Line Apps, after `publish` has added to the cloud's sample products. */
async function startCustomer(t, publish) {
  const app = await startApp(t, { cloud: true });
  publish?.(app.cloud);
  await signIn(await passWelcome(app));
  await app.waitFor(standing('zenlo', 'not-installed'));
  return app;
}

async function installedRecord(app) {
  return (await app.invoke('get_product_packages')).products.find(({ id }) => id === 'zenlo');
}

async function clickUntil(app, selector, name) {
  await app.click(selector);
  await app.waitFor(standing('zenlo', name));
}

test('a visitor signs in, installs, plays, focuses, stops and gets a shortcut', async (t) => {
  const app = await startApp(t, { cloud: true, installed: true });
  await passWelcome(app);
  await clickUntil(app, '[data-dashboard-product-open="zenlo"]', 'signed-out');
  await app.click(mainButton('zenlo'));
  await submitSignIn(app);
  await app.waitFor(standing('zenlo', 'not-installed'));
  assert.deepEqual(await app.texts('tbody .product-link'), ['Zenlo', 'Lantern Grid', 'Pocket Notes']);

  await app.click('[data-product-open="zenlo"]');
  await clickUntil(app, mainButton('zenlo'), 'ready');
  assert.equal(await focusedText(app), 'Play Now');
  await clickUntil(app, '[data-product-launch]', 'running');
  await (await app.productPage('zenlo')).waitForText('body', '2.0.0');

  await app.screen.minimize('product-zenlo');
  await until(async () => (await app.screen.window('product-zenlo')).minimized);
  await app.click('[data-product-focus]');
  await until(async () => (await app.screen.window('product-zenlo')).focused);
  await clickUntil(app, '[data-product-stop]', 'ready');
  await until(async () => (await app.screen.windows()).length === 1);

  await clickUntil(app, '[data-product-launch]', 'running');
  await app.reload();
  await clickUntil(app, '.dashboard-hero [data-route="my-products"]', 'running');
  await app.screen.close('product-zenlo');
  await app.waitFor(standing('zenlo', 'ready'));

  const [shortcut] = readdirSync(app.desktop.desktopFolder).map((name) => join(app.desktop.desktopFolder, name));
  rmSync(shortcut);
  await app.click('[data-product-open="zenlo"]');
  await app.click('[data-product-shortcut]');
  await app.waitForText(`${MESSAGE}.success`, /Desktop shortcut (created|repaired) successfully/);
  assert.ok(existsSync(shortcut));

  await openRoute(app, 'products');
  await app.click('button[data-product-open="star-chart"]');
  await app.click(`${standing('star-chart', 'not-entitled')} .primary-btn`);
  await until(() => app.desktop.opened().length);
  assert.deepEqual(app.desktop.opened(), [`https://${app.cloud.domain}/products/star-chart`]);
  assert.deepEqual(app.consoleErrors(), []);
});

test('progress and its end move nothing, keep the keyboard focus and swallow no click', async (t) => {
  const app = await startCustomer(t, (cloud) =>
    cloud.publishRelease('zenlo', { version: '3.0.0', fillerBytes: 4 * MIB }),
  );
  const places = () =>
    app.evaluate(() => [...document.querySelectorAll('tr, td')].map((e) => e.getBoundingClientRect().toJSON()));
  const mouse = (...actions) =>
    app.command('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', actions }] });
  const before = await places();

  app.cloud.fault('api.createPackageDownload', { stall: true, times: 1 });
  await app.evaluate((selector) => document.querySelector(selector).focus(), mainButton('zenlo'));
  await app.press('Enter', 'Enter');
  await app.cloud.waitForStall('api.createPackageDownload');
  await app.press('Tab');
  assert.equal(await focusedText(app), 'Cancel');

  // The button goes down while the download is being authorized, and comes up after much has been painted.
  const { x, y } = await app.evaluate(() => document.activeElement.getBoundingClientRect().toJSON());
  await mouse(
    { type: 'pointerMove', x: Math.round(x + 30), y: Math.round(y + 20) },
    { type: 'pointerDown', button: 0 },
  );
  app.cloud.fault('package', { stall: 3 * MIB, times: 1 });
  app.cloud.releaseStalls();
  await app.waitForText('.product-progress', /[23]\.\d MB of 4\.0 MB/);
  assert.deepEqual(await places(), before);
  assert.equal(await focusedText(app), 'Cancel');
  await mouse({ type: 'pointerUp', button: 0 });

  await app.waitFor(standing('zenlo', 'not-installed'));
  assert.equal(await focusedText(app), 'Install');
  assert.equal(app.cloud.requests('api.createPackageDownload').length, 1);

  // The date that a finished installation adds takes a line that was kept for it.
  await app.press('Enter');
  await app.waitFor(standing('zenlo', 'ready'));
  assert.deepEqual(await places(), before);
});

test('a customer goes back a release, survives a failed update, updates and repairs', async (t) => {
  const app = await startCustomer(t);
  await clickUntil(app, mainButton('zenlo'), 'ready');
  await app.click('[data-product-open="zenlo"]');
  await app.click('[data-product-tab="releases"]');
  await app.click('[data-release="zenlo-r1"] button');
  await app.answerDialog();
  await app.waitFor(standing('zenlo', 'update-available'));
  assert.deepEqual(await app.texts('.product-release button'), ['Update', 'Update', 'Reinstall']);

  app.cloud.fault('package', { corrupt: 200, times: 1 });
  await clickUntil(app, mainButton('zenlo'), 'failed');
  await app.waitForText(`${MESSAGE}.error`, 'did not pass the security check');
  assert.deepEqual(await app.texts('.product-control button'), ['Try Again', 'Play Now']);
  await clickUntil(app, mainButton('zenlo'), 'ready');

  app.cloud.publishRelease('zenlo', { version: '2.1.0' });
  await clickUntil(app, '[data-product-refresh]', 'update-available');
  await clickUntil(app, mainButton('zenlo'), 'ready');
  const { version, installPath, entryPoint } = await installedRecord(app);
  assert.equal(version, '2.1.0');

  truncateSync(join(installPath, entryPoint), 100);
  await clickUntil(app, '[data-product-launch]', 'repair-required');
  await app.waitForText(`${MESSAGE}.error`, 'Zenlo was not started: its installed files are damaged.');
  await clickUntil(app, mainButton('zenlo'), 'ready');
  await app.click('[data-product-tab="overview"]');
  await app.click('[data-download-action="launcher:verify"]');
  await app.waitForText(`${MESSAGE}.success`, 'intact');

  await app.cloud.goDown();
  await app.click('[data-product-refresh]');
  await app.waitForText(`${MESSAGE}.warning`, 'cannot be reached');
  await clickUntil(app, '[data-product-launch]', 'running');
});

test('an installation that the closing window waited for is installed at the next start', async (t) => {
  const first = await startCustomer(t);
  for (const key of ['zenlo', 'lantern-grid']) {
    await first.click(mainButton(key));
    await first.waitFor(standing(key, 'ready'));
  }
  // As the jobs stood when the program ended, one of them before its download.
  await first.evaluate(() => {
    const [lantern, zenlo] = JSON.parse(localStorage.getItem('qz-download-jobs-v1'));
    const notes = { ...zenlo, id: 'notes', productId: 'pocket-notes', packageId: 'pocket-notes-r2', version: '1.0.1' };
    const jobs = [
      { ...zenlo, state: 'installing' },
      { ...lantern, state: 'finalizing' },
      { ...notes, state: 'downloading' },
    ];
    localStorage.setItem('qz-download-jobs-v1', JSON.stringify(jobs));
  });

  const app = await first.restart();
  await openRoute(app, 'my-products');
  await app.waitFor(standing('pocket-notes', 'paused'));
  for (const key of ['zenlo', 'lantern-grid']) assert.equal(await app.text(mainButton(key)), 'Play Now');
  assert.deepEqual(await app.texts('[data-standing] .product-status'), [
    'Ready to Play',
    'Ready to Play',
    'Installation Paused',
  ]);
  const stored = await app.evaluate(() => JSON.parse(localStorage.getItem('qz-download-jobs-v1')));
  assert.deepEqual(
    stored.map(({ state }) => state),
    ['installed', 'installed', 'paused'],
  );
});

test('what comes of an installation is told on the page of its product only', async (t) => {
  const app = await startCustomer(t);
  app.cloud.fault('api.createPackageDownload', { refuse: 403, stall: true, times: 1 });
  await app.click('[data-product-open="zenlo"]');
  await app.click(mainButton('zenlo'));
  await app.cloud.waitForStall('api.createPackageDownload');
  await app.click('[data-product-back]');
  await app.click('[data-product-open="lantern-grid"]');

  app.cloud.releaseStalls();
  await app.waitFor(() => JSON.parse(localStorage.getItem('qz-download-jobs-v1'))[0].state === 'failed');
  assert.equal(await app.text(MESSAGE), 'Lantern Grid · Not Installed');
  await app.click('[data-product-back]');
  await app.click('[data-product-open="zenlo"]');
  await app.waitForText(`${MESSAGE}.error`, 'Your account does not include this product.');
});

test('a download that the cloud refuses for an expired sign-in leads to a new sign-in', async (t) => {
  const app = await startCustomer(t);
  await openRoute(app, 'products');
  await app.click('button[data-product-open="zenlo"]');
  app.cloud.expireSessions();
  await clickUntil(app, mainButton('zenlo'), 'signed-out');
  await app.waitForText(`${MESSAGE}.error`, 'Your sign-in is no longer valid.');
  assert.equal(await app.text('[data-cloud-label]'), 'Cloud Offline');

  await app.click(mainButton('zenlo'));
  await app.waitFor('#auth-identifier');
  await submitSignIn(app);
  await clickUntil(app, mainButton('zenlo'), 'ready');
});

test('the message of a failed direct launch outlasts the loading of the page', async (t) => {
  const app = await startCustomer(t);
  await openRoute(app, 'help');
  app.cloud.publishProduct({ id: 'zenlo', subtitle: 'Loaded anew' });
  app.desktop.spawn(['--launch-product', 'live-zenthra']);
  await app.waitForText(`${standing('zenlo', 'not-installed')} .product-hero`, 'Loaded anew');
  assert.equal(await app.text(`${MESSAGE}.error`), 'The protected product is not installed.');

  await app.click('[data-product-back]');
  await app.waitForText(MESSAGE, '3 products · 0 installed');
  assert.equal(await focusedText(app), 'Zenlo');
});

test('markup in the catalogue and in release notes is shown as text', async (t) => {
  const markup = (place) => `"'><img src=x class=injected><b class=injected>${place}</b>`;
  const texts = ['name', 'category', 'subtitle', 'shortDescription', 'description', 'sku'];
  const app = await startCustomer(t, (cloud) => {
    const listing = Object.fromEntries(texts.map((member) => [member, markup(member)]));
    cloud.publishProduct({ id: 'zenlo', ...listing, videoUrl: 'javascript:alert(1)', imageUrl: markup('image') });
    cloud.publishRelease('zenlo', { version: '3.0.0', notes: markup('notes') });
  });
  const visits = [
    [() => openRoute(app, 'my-products'), 'subtitle'],
    [() => openRoute(app, 'products'), 'shortDescription'],
    [() => app.click('button[data-product-open="zenlo"]'), 'description'],
    [() => app.click('[data-product-tab="releases"]'), 'notes'],
    [() => app.click('[data-product-tab="help"]'), 'name'],
  ];
  for (const [visit, place] of visits) {
    await visit();
    await app.waitForText('#products-page', markup(place));
    assert.deepEqual(await app.texts('.injected, #products-page img, [data-popup-url]'), []);
  }
});
