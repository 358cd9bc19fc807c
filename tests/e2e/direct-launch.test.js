// What the main window does around a launch from a shortcut. No product is installed, so every launch fails.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openRoute, passWelcome, signIn, submitSignIn } from './support/customer.js';
import { startApp } from './support/harness.js';

const SHORTCUT = ['--launch-product', 'pocket-notes', '--silent'];
const NOT_INSTALLED = 'The protected product is not installed.';

test('a shortcut on a new computer leads through the welcome and the compact sign-in to the outcome', async (t) => {
  const app = await startApp(t, { cloud: true, args: SHORTCUT });
  await app.screen.window('main');
  await app.click('#welcome-continue');

  await app.waitForText('#auth-message', 'Sign in to continue the secure launch');
  await app.waitFor(() => document.activeElement.id === 'auth-identifier' && innerWidth < 650);
  assert.equal(await app.isVisible('.topbar'), false);

  await submitSignIn(app);
  await app.waitForText('#products-message.error', NOT_INSTALLED);
  await app.waitFor(() => innerWidth === 1180);
  await app.waitForText('#platform-content', 'Pocket Notes');
  assert.equal(await app.text('#products-message'), NOT_INSTALLED, 'the loaded page leaves the message');

  const { version } = await app.invoke('get_installed_platform_version_authority');
  assert.equal(await app.text('[data-platform-version]'), `v${version}`);
  await openRoute(app, 'settings');
  await app.waitForText('.section-head .eyebrow', `CUSTOMER SETTINGS · v${version}`);
});

test('neither a start nor a forwarded launch changes the size of the window', async (t) => {
  const first = await passWelcome(await startApp(t, { cloud: true }));
  await signIn(first);
  await first.resize(1300, 700);

  const app = await first.restart();
  await app.waitForText('[data-cloud-label]', 'Cloud Online');
  app.desktop.spawn(SHORTCUT);
  await app.waitForText('#products-message.error', NOT_INSTALLED);

  const { width, height } = await app.screen.window('main');
  assert.deepEqual([width, height], [1300, 700]);
});

test('a launch that is forwarded while the session is being validated waits for it', async (t) => {
  const first = await passWelcome(await startApp(t, { cloud: true }));
  await signIn(first);
  first.cloud.fault('desktop.session', { stall: true });

  const app = await first.restart();
  await app.cloud.waitForStall('desktop.session');
  await app.desktop.spawn(SHORTCUT).exited();
  app.cloud.releaseStalls();
  await app.waitForText('#products-message.error', NOT_INSTALLED);
});

test('a launch that is forwarded during the welcome, before the page listens, is carried out after it', async (t) => {
  const app = await startApp(t);
  assert.equal(await app.desktop.spawn(SHORTCUT).exited(), 0);
  await app.click('#welcome-continue');
  await app.waitForText('#auth-message', 'Sign in to continue the secure launch');
});

test('a launch that is refused for its session asks for a new sign-in', async (t) => {
  const app = await passWelcome(await startApp(t, { cloud: true }));
  await signIn(app);
  await app.invoke('clear_cloud_auth_state');

  app.desktop.spawn(SHORTCUT);
  await app.waitForText('#auth-message', 'Your remembered session is no longer accepted.');
  assert.ok(await app.isVisible('.direct-launch-auth #auth-password'));
});
