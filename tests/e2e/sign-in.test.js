import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { openRoute, passWelcome, signIn, submitSignIn } from './support/customer.js';
import { eventually, startApp } from './support/harness.js';

const startOnline = async (t, options) => passWelcome(await startApp(t, { cloud: true, ...options }));
const sessionFile = (app) => join(app.desktop.configFolder, 'cloud-session.dpapi');
const carries = (secret) => (request) => JSON.stringify([request.url, request.headers, request.body]).includes(secret);

function filesHolding(folder, secret) {
  const forms = [Buffer.from(secret), Buffer.from(secret, 'utf16le')]; // Browser storage is UTF-16.
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return filesHolding(path, secret);
    return entry.isFile() && forms.some((form) => readFileSync(path).includes(form)) ? [path] : [];
  });
}

test('a customer stays signed in across a restart, with no secret in the clear, until signing out', async (t) => {
  const first = await startOnline(t);
  const { cloud, desktop } = first;
  await openRoute(first, 'cloud');
  await submitSignIn(first, { username: cloud.account.username, password: 'wrong' });
  await first.waitFor('#auth-message.error');
  assert.equal(await first.text('[data-cloud-label]'), 'Cloud Offline');
  assert.ok(!existsSync(sessionFile(first)));

  await signIn(first);
  assert.equal(await first.text('[data-customer-identity]'), cloud.account.name);
  const token = (await cloud.waitForRequest('api.platformManifest')).headers.authorization.replace('Bearer ', '');
  await first.quit();
  for (const secret of [cloud.account.password, token]) {
    assert.deepEqual(filesHolding(desktop.home, secret), []);
    assert.ok(!(first.process.stdout + first.process.stderr).includes(secret));
  }

  const app = await desktop.start();
  await app.waitForText('.dashboard-hero h1', `Welcome, ${cloud.account.name}`);
  assert.equal(await app.text('[data-cloud-label]'), 'Cloud Online');

  await openRoute(app, 'cloud');
  await app.click('[data-action="cloud-signout"]');
  await app.waitFor('#auth-identifier');
  assert.equal(await app.isVisible('[data-route="my-products"]'), false);
  assert.equal(await app.text('[data-cloud-label]'), 'Cloud Offline');
  assert.equal(cloud.requests('desktop.logout').length, 1);
  assert.ok(!existsSync(sessionFile(app)));
});

test('a sign-out that the cloud never answers is complete on this computer when the window closes', async (t) => {
  const first = await startOnline(t);
  const { cloud } = first;
  await signIn(first);
  const token = (await cloud.waitForRequest('api.platformManifest')).headers.authorization.replace('Bearer ', '');
  cloud.fault('desktop.logout', { stall: true });

  await openRoute(first, 'cloud');
  await first.click('[data-action="cloud-signout"]');
  await cloud.waitForStall('desktop.logout');
  await sleep(2000);
  await first.quit();
  assert.ok(!existsSync(sessionFile(first)));

  const app = await first.desktop.start();
  assert.equal(await app.invoke('get_cloud_auth_state'), null);
  await openRoute(app, 'cloud');
  await app.waitFor('#auth-identifier');
  const requests = cloud.requests();
  const signOut = requests.findIndex(({ route }) => route === 'desktop.logout');
  assert.ok(carries(token)(requests[signOut]));
  assert.deepEqual(requests.slice(signOut + 1).filter(carries(token)), []);
});

test('a sign-in that cannot be remembered leaves the customer signed out, as the page says', async (t) => {
  const app = await startOnline(t);
  mkdirSync(join(sessionFile(app), 'in-the-way'), { recursive: true });

  await openRoute(app, 'cloud');
  await submitSignIn(app);
  await app.waitForText('#auth-message.error', 'Cannot commit protected Cloud session: ');
  assert.equal(await app.text('[data-cloud-label]'), 'Cloud Offline');
  assert.equal(await app.invoke('get_cloud_auth_state'), null);
  assert.equal((await app.invoke('validate_cloud_auth_state', { url: app.cloud.urls['desktop.session'] })).ok, false);
  const withSession = app.cloud.requests().filter(({ headers }) => headers.authorization);
  assert.deepEqual(withSession, []);
});

test('the form obeys its toggles and opens account help in the browser', async (t) => {
  const app = await startOnline(t);
  await openRoute(app, 'cloud');
  await app.click('[data-popup-name="forgot-password"]');
  const reset = `https://${app.cloud.domain}/index.php/component/users/reset?Itemid=101`;
  await eventually(() => assert.deepEqual(app.desktop.opened(), [reset]));

  await app.click('.password-toggle');
  await app.waitFor('#auth-password[type="text"]');
  await app.click('label[data-action="toggle-remember"]');
  await app.waitFor('.remember-toggle[aria-pressed="false"]');
  await submitSignIn(app);
  await app.waitForText('[data-cloud-label]', 'Cloud Online');
  assert.ok(!existsSync(sessionFile(app)));
});

test('a sign-out that leaves a remembered session behind says so', async (t) => {
  const app = await startOnline(t);
  await signIn(app);
  mkdirSync(join(app.desktop.configFolder, 'cloud-session.json/cannot-be-deleted'), { recursive: true });

  await openRoute(app, 'cloud');
  await app.click('[data-action="cloud-signout"]');
  await app.waitForText('#auth-message.error', 'Cannot clear Cloud session');
});

test('nothing is sent to a server whose certificate is untrusted or for another host', async (t) => {
  const app = await startOnline(t);
  for (const certificate of ['untrusted', 'other-host']) {
    await app.cloud.serveCertificate(certificate);
    await openRoute(app, 'cloud');
    await submitSignIn(app);
    await app.waitForText('#auth-message.error', 'Cloud sign-in request failed');
  }
  assert.deepEqual(app.cloud.requests('desktop.login'), []);
});

test('the cached manifest lists the products while the cloud is down', async (t) => {
  const app = await startOnline(t);
  await signIn(app);
  await app.waitFor('[data-product-open="pocket-notes"]');
  await app.cloud.goDown();

  await app.click('[data-product-refresh]');
  await app.waitFor('#products-message.warning');
  assert.ok(await app.isVisible('[data-product-open="pocket-notes"]'));
});

test('the next customer is not shown the products of the last, also when the cloud gives no manifest', async (t) => {
  const app = await startOnline(t);
  await signIn(app);
  await app.waitFor('[data-product-open="pocket-notes"]');
  await openRoute(app, 'cloud');
  await app.click('[data-action="cloud-signout"]');
  await app.waitFor('#auth-identifier');

  app.cloud.fault('api.platformManifest', { refuse: 503 });
  await signIn(app, app.cloud.accounts[1]);
  await app.waitForText('#products-page', 'Products could not be loaded');
  assert.equal(await app.isVisible('[data-product-open="pocket-notes"]'), false);
});

test('the developer sees whether the cloud is healthy', async (t) => {
  const app = await startOnline(t, { developer: true });
  await openRoute(app, 'cloud');
  const outcomes = [
    [() => {}, 'Cloud Connected', 'Cloud Online'],
    [() => app.cloud.fault('api.health', { json: {} }), 'Cloud Response Error', 'Cloud Offline'],
    [() => app.cloud.goDown(), 'Cloud Offline', 'Cloud Offline'],
  ];
  for (const [spoil, title, label] of outcomes) {
    await spoil();
    await app.click('[data-action="check-cloud"]');
    await app.waitForText('#cloud-status-title', title);
    assert.equal(await app.text('[data-cloud-label]'), label);
    assert.equal(await app.text('#cloud-http-status'), '200');
  }
});
