// The Downloads page of a developer, and what its jobs leave on the computer.

import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { openRoute, passWelcome, signIn } from './customer.js';
import { startApp } from './harness.js';

export const MESSAGE = '#download-manager-message';

export const action = (name) => `[data-download-action="${name}"]`;
export const releaseAction = (name, packageId) => `${action(name)}[data-package-id="${packageId}"]`;
export const jobIn = (state) => `.download-job[data-job-state="${state}"]`;

export async function openDownloads(app) {
  await app.waitFor('[data-route="my-products"]');
  await openRoute(app, 'downloads');
  await app.waitForText(MESSAGE, 'Manifest v2');
  return app;
}

/** A new developer on the Downloads page, after `publish` has added to the cloud's sample products. */
export async function startDeveloper(t, publish) {
  const app = await startApp(t, { cloud: true, developer: true });
  publish?.(app.cloud);
  await signIn(await passWelcome(app));
  return openDownloads(app);
}

export async function installedRecord(app) {
  return (await app.invoke('get_product_packages')).products.find(({ id }) => id === 'zenlo');
}

export function cachedFiles({ desktop }) {
  const cache = join(desktop.workspace, 'PackageCache');
  return existsSync(cache) ? readdirSync(cache) : [];
}
