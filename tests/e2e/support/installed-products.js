// The short way to a customer who has products, for tests of what comes after an installation.

import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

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

/** The folders of decrypted files that the product has on the disk. */
export function runtimeFolders({ workspace }, key) {
  const cache = join(workspace, 'ProtectedRuntime', key, 'RuntimeCache');
  return existsSync(cache) ? readdirSync(cache).map((name) => join(cache, name)) : [];
}
