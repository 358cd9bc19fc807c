import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { openRoute, submitSignIn } from './support/customer.js';
import { eventually, startApp, until } from './support/harness.js';
import {
  assertStillPlaying,
  becomeCustomer,
  installGame,
  installNewProduct,
  installPackage,
  launch,
  runtimeFolders,
  runtimeState,
  sessionFile,
} from './support/installed-products.js';
import { AS_ANOTHER_USER, holdAsNobody, leaveOpen } from './support/other-user.js';

async function startCustomer(t) {
  const app = await startApp(t, { cloud: true });
  await becomeCustomer(app);
  return app;
}

const MIB = 1024 * 1024;

const labels = async (app) => (await app.screen.windows()).map(({ label }) => label).sort();

test('a product of several modules runs in one window, however many launches ask at once', async (t) => {
  const app = await startCustomer(t);
  await installPackage(app, 'lantern-grid-r2');

  const outcomes = await app.evaluate(async () => {
    const { core, event } = window.__HOST_BRIDGE__;
    await event.listen('qz-runtime-window-closed', ({ payload }) => (window.closedProduct = payload));
    const start = () => core.invoke('launch_protected_product_with_cloud_grant', { productId: 'lantern-grid' });
    return Promise.allSettled([start(), start(), start()]);
  });

  const opened = outcomes.filter(({ value }) => value?.status.startsWith('Protected product launched'));
  assert.equal(opened.length, 1, JSON.stringify(outcomes));
  const product = await app.productPage('lantern-grid');
  await product.waitFor('#board button');
  assert.equal((await app.screen.window('product-lantern-grid')).title, 'Lantern Grid');
  assert.deepEqual(await labels(app), ['main', 'product-lantern-grid']);

  await app.screen.minimize('product-lantern-grid');
  await until(async () => (await app.screen.window('product-lantern-grid')).minimized);
  await app.invoke('focus_secure_runtime', { productId: 'lantern-grid' });
  await until(async () => (await app.screen.window('product-lantern-grid')).focused);

  assert.equal((await app.invoke('stop_secure_runtime', { productId: 'lantern-grid' })).status, 'Ready to Play');
  assert.equal((await app.waitFor(() => window.closedProduct)).reason, 'platform-stop');
  await eventually(async () => assert.deepEqual(await labels(app), ['main']));
  await app.quit();
});

test('no decrypted file remains after the window closes, nor after kill -9 and a restart', async (t) => {
  let app = await startCustomer(t);
  const { desktop } = app;
  const secret = 'only-in-the-plaintext';
  // The whole home is searched, so that a copy in the web view's cache would be found too.
  const filesWithPlaintext = () => spawnSync('grep', ['-rl', secret, desktop.home], { encoding: 'utf8' }).stdout;
  const run = async () => {
    await launch(app, 'vault');
    await (await app.productPage('vault')).waitFor(() => window.secret);
    assert.notEqual(filesWithPlaintext(), '');
  };
  const files = { 'index.html': '<script src="code.js"></script>', 'code.js': `window.secret = '${secret}';` };
  await installNewProduct(app, { id: 'vault', name: 'Vault' }, { files });

  await run();
  await app.screen.close('product-vault');
  await until(() => runtimeFolders(desktop, 'vault').length === 0);
  assert.equal(filesWithPlaintext(), '');

  // A killed program holds nothing any more: the next start takes all that its run left for a crash's.
  await run();
  await app.kill();
  assert.equal(runtimeFolders(desktop, 'vault').length, 1);
  assert.ok(existsSync(sessionFile(desktop, 'vault')));
  app = await desktop.start();
  assert.deepEqual(runtimeFolders(desktop, 'vault'), []);
  assert.ok(!existsSync(sessionFile(desktop, 'vault')));
  assert.equal(await runtimeState(app, 'vault'), 'installed');
  assert.equal(filesWithPlaintext(), '');

  // The product outlives the main window, and the program ends with it.
  await run();
  await app.screen.close('main');
  await eventually(async () => assert.deepEqual(await labels(app), ['product-vault']));
  await app.screen.close('product-vault');
  assert.equal(await app.exited(), 0);
  assert.equal(filesWithPlaintext(), '');
});

// The cache of an earlier build, which another user opened then and locks now.
for (const how of ['exclusive', 'shared']) {
  test(
    `a product runs, and is cleared after kill -9, though another user locks ${how} the cache an earlier build left open`,
    AS_ANOTHER_USER,
    async (t) => {
      let app = await startCustomer(t);
      const { desktop } = app;
      await installGame(app);
      const cache = join(desktop.workspace, 'ProtectedRuntime/game/RuntimeCache');
      mkdirSync(cache);
      leaveOpen(desktop, cache);
      await holdAsNobody(t, cache, how);

      const asked = Date.now();
      await launch(app, 'game');
      assert.ok(Date.now() - asked < 5000, `the launch took ${Date.now() - asked} ms`);
      await assertStillPlaying(app, await app.productPage('game'));

      await app.kill();
      app = await desktop.start();
      assert.deepEqual(runtimeFolders(desktop, 'game'), []);
      assert.ok(!existsSync(sessionFile(desktop, 'game')));
      assert.equal(await runtimeState(app, 'game'), 'installed');
    },
  );
}

test('a first-generation product runs with its key, and a hidden main window returns when it closes', async (t) => {
  const app = await startCustomer(t);
  const release = { format: 'first', files: { 'index.html': '<h1>Grüße</h1>' } };
  const { contentKeyHex } = await installNewProduct(app, { id: 'classic', name: 'Classic' }, release);

  await app.invoke('launch_installed_protected_product', { productId: 'classic', contentKeyHex });
  assert.equal(await (await app.productPage('classic')).text('h1'), 'Grüße');

  await app.invoke('hide_main_platform_window');
  await eventually(async () => assert.deepEqual(await labels(app), ['product-classic']));
  await app.screen.close('product-classic');
  await eventually(async () => assert.deepEqual(await labels(app), ['main']));
});

test('products named like the caches that each start clears stay installed and launchable', async (t) => {
  let app = await startCustomer(t);
  const products = [
    { id: 'runtimecache' },
    { id: 'm6isolation' },
    { id: 'ledger', release: 'RuntimeCache' },
    { id: 'atlas', release: 'M6Isolation' },
  ];
  for (const { id, release } of products) await installNewProduct(app, { id, name: id }, { release });

  app = await (await app.restart()).restart();
  const { products: installed } = await app.invoke('get_product_packages');
  for (const { id, release = 'r1' } of products) {
    assert.equal(installed.find((record) => record.id === id)?.installed, true, id);
    assert.equal((await app.invoke('verify_installed_protected_product', { productId: id })).accepted, true, id);
    assert.equal((await launch(app, id)).release, release);
    await app.productPage(id);
  }
});

const plays = [
  {
    way: 'from the product page',
    rememberMe: true,
    async play(first) {
      const app = await first.restart();
      await app.waitFor('.dashboard-hero');
      await openRoute(app, 'my-products');
      await app.click('[data-product-open="large"]');
      await app.click('[data-product-launch]');
      return app;
    },
  },
  {
    way: 'from a shortcut',
    rememberMe: false,
    async play(first) {
      const app = await first.restart(['--launch-product', 'large', '--silent']);
      await app.waitFor('body.direct-launch-auth #auth-password');
      await submitSignIn(app);
      return app;
    },
  },
];

for (const { way, rememberMe, play } of plays) {
  test(`closing the main window while a launch ${way} writes the product leaves no decrypted file`, async (t) => {
    const first = await startApp(t, { cloud: { samples: false } });
    await becomeCustomer(first, { rememberMe });
    await installNewProduct(first, { id: 'large', name: 'Large' }, { fillerBytes: 256 * MIB });
    const { desktop } = first;
    const everyRuntimeFolder = () =>
      readdirSync(join(desktop.workspace, 'ProtectedRuntime')).flatMap((key) => runtimeFolders(desktop, key));

    const app = await play(first);
    // Its window opens about a second later.
    await until(() => everyRuntimeFolder().length > 0, 'the runtime folder');
    await app.screen.close('main');

    // Had its window opened first, the program would rightly run on: say so now rather than wait for an end.
    const ended = () => !app.process.running;
    await until(async () => ended() || (await labels(app)).includes('product-large'), 'the end or the product window');
    assert.ok(ended(), 'the product window opened before the main window closed');
    assert.equal(await app.exited(), 0);
    assert.deepEqual(everyRuntimeFolder(), []);
  });
}

test('a Stop while a launch writes the product ends that launch, and no window opens after it', async (t) => {
  const app = await startApp(t, { cloud: { samples: false } });
  await becomeCustomer(app);
  await installNewProduct(app, { id: 'large', name: 'Large' }, { fillerBytes: 120 * MIB });

  await app.evaluate(() => {
    window.__HOST_BRIDGE__.core
      .invoke('launch_protected_product_with_cloud_grant', { productId: 'large' })
      .then(({ status }) => status, String)
      .then((outcome) => (window.launchOutcome = outcome));
  });
  await until(() => runtimeFolders(app.desktop, 'large').length > 0, 'the runtime folder');
  const stopped = await app.invoke('stop_secure_runtime', { productId: 'large' });

  assert.deepEqual([stopped.status, stopped.running], ['Ready to Play', false]);
  assert.equal(await app.waitFor(() => window.launchOutcome), 'The protected product launch was stopped.');
  await until(() => runtimeFolders(app.desktop, 'large').length === 0, 'the runtime folder to go');
  assert.deepEqual(await labels(app), ['main']);
  assert.equal((await app.invoke('get_secure_runtime_status', { productId: 'large' })).running, false);
  assert.equal(await runtimeState(app, 'large'), 'installed');
});

test('a running product stays running, under the release it runs, through a reinstall and a newer release', async (t) => {
  const app = await startCustomer(t);
  const first = await installNewProduct(app, { id: 'tool', name: 'Tool' });
  await launch(app, 'tool');
  await app.productPage('tool');
  const standing = async () => {
    const { status, version, release } = await app.invoke('get_secure_runtime_status', { productId: 'tool' });
    return [status, version, release];
  };

  await installPackage(app, first.packageId);
  assert.equal(await runtimeState(app, 'tool'), 'running');
  const newer = await app.cloud.publishRelease('tool', { version: '2.0.0' });
  await installPackage(app, newer.packageId, newer.revision);
  assert.equal(await runtimeState(app, 'tool'), 'running');
  assert.deepEqual(await standing(), ['Running', '1.0.0', 'r1']);

  await app.invoke('stop_secure_runtime', { productId: 'tool' });
  await eventually(async () => assert.equal(await runtimeState(app, 'tool'), 'installed'));
  assert.deepEqual(await standing(), ['Ready to Play', '2.0.0', 'r2']);
});
