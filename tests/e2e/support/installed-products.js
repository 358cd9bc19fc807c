// The short way to a customer who has products, for tests of what comes after an installation.

import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { eventually } from './wait.js';

/** Prepares the workspace and signs in through the bridge. The page learns of neither before its next start. */
export async function becomeCustomer(app, { rememberMe = true } = {}) {
  const { username, password } = app.cloud.account;
  await app.invoke('initialize_programdata');
  const url = app.cloud.urls['desktop.login'];
  await app.invoke('cloud_authenticate', { url, usernameOrEmail: username, password, deviceName: 'Test', rememberMe });
}

/** Installs the package of that id as if it had just been downloaded. */
export async function installPackage(app, packageId, revision = 1) {
  const packagePath = join(app.desktop.root, `${packageId}.zip`);
  const { publicKeyHex } = await app.invoke('get_device_delivery_identity_status');
  await app.cloud.writePackage(packageId, publicKeyHex, packagePath);
  return app.invoke('install_protected_product_package', { packagePath, packageId, revision });
}

/** Publishes a product with that release, installs it, and gives the release as the cloud describes it. */
export async function installNewProduct(app, product, release) {
  await app.cloud.publishProduct(product);
  const published = await app.cloud.publishRelease(product.id, { version: '1.0.0', ...release });
  await installPackage(app, published.packageId);
  return published;
}

export function launch(app, productId) {
  return app.invoke('launch_protected_product_with_cloud_grant', { productId });
}

/** What the product registry says of the product's run: "running", "installed", … */
export async function runtimeState(app, id) {
  return (await app.invoke('get_product_packages')).products.find((record) => record.id === id).runtimeState;
}

/** Where the running product's session is mirrored for whoever looks from outside. */
export function sessionFile({ workspace }, key) {
  return join(workspace, 'Registry', `runtime-session-${key}.json`);
}

/** The folders of decrypted files that the product has on the disk; the cache also holds the lock of its claims. */
export function runtimeFolders({ workspace }, key) {
  const cache = join(workspace, 'ProtectedRuntime', key, 'RuntimeCache');
  const runs = existsSync(cache) ? readdirSync(cache).filter((name) => name !== '.lock') : [];
  return runs.map((name) => join(cache, name));
}

/** Installs product "game", whose page reads a file of its own. */
export function installGame(app) {
  const files = { 'index.html': '<h1>Playing</h1>', 'level.json': '{"level":2}' };
  return installNewProduct(app, { id: 'game', name: 'Game' }, { files });
}

/** Installs and launches "game", and gives its page. */
export async function startPlaying(app) {
  await installGame(app);
  await launch(app, 'game');
  return app.productPage('game');
}

/** Fails unless "game" still runs as startPlaying left it: its window, its files, its page, its session, its state. */
export async function assertStillPlaying(app, page) {
  const labels = async () => (await app.screen.windows()).map(({ label }) => label).sort();
  await eventually(async () => assert.deepEqual(await labels(), ['main', 'product-game']));
  assert.equal(runtimeFolders(app.desktop, 'game').length, 1);
  assert.deepEqual(await page.evaluate(async () => (await fetch('level.json')).json()), { level: 2 });
  assert.ok(existsSync(sessionFile(app.desktop, 'game')));
  assert.equal(await runtimeState(app, 'game'), 'running');
}
