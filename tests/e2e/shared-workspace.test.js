import assert from 'node:assert/strict';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { IN_OWN_NETWORK, startApp, until } from './support/harness.js';
import { becomeCustomer, installPackage, launch } from './support/installed-products.js';

const GIB = 2 ** 30;

test(
  'programs in two network namespaces install on one workspace at once, and what a killed one staged is cleared',
  IN_OWN_NETWORK,
  async (t) => {
    const app = await startApp(t, { cloud: { samples: false } });
    await becomeCustomer(app);
    // Unable to reach the first, it is an instance of its own on the workspace.
    const other = await app.desktop.startInOwnNetwork();
    // Large enough that its copy lasts seconds.
    app.cloud.publishProduct({ id: 'large', name: 'Large', releases: [{ version: '1.0.0', fillerBytes: GIB }] });
    app.cloud.publishProduct({ id: 'notes', name: 'Notes', releases: [{ version: '1.0.0' }] });
    const staging = join(app.desktop.workspace, 'ProtectedRuntime/large/releases/.staging');
    const copying = () =>
      until(() => statSync(join(staging, 'product-package.zip'), { throwIfNoEntry: false })?.size > 0, 'the copy');
    const accepted = async (id) => (await app.invoke('verify_installed_protected_product', { productId: id })).accepted;

    const installing = installPackage(app, 'large-r1').then(
      () => 'installed',
      (error) => error.message,
    );
    await copying();
    await installPackage(other, 'notes-r1');
    // Still copying once the other had installed, so that the two stagings were there at once.
    assert.equal(await Promise.race([installing, 'copying']), 'copying');
    assert.equal(await installing, 'installed');
    const { products } = await app.invoke('get_product_packages');
    assert.deepEqual(products.map(({ id, installed }) => [id, installed]).sort(), [
      ['large', true],
      ['notes', true],
    ]);
    assert.equal(await accepted('large'), true);
    assert.equal(await accepted('notes'), true);
    await launch(app, 'notes');
    await app.productPage('notes');

    // Killed while it copies, it holds nothing: the next installation of any product clears what it staged.
    const reinstalling = installPackage(other, 'large-r1').catch(() => {});
    await copying();
    await other.kill();
    await reinstalling;
    assert.ok(existsSync(staging), 'the killed program left nothing staged');
    await installPackage(app, 'notes-r1');
    assert.ok(!existsSync(staging));
    assert.equal(await accepted('large'), true);
  },
);
