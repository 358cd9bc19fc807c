import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startApp } from './support/harness.js';
import { becomeCustomer, installPackage, launch } from './support/installed-products.js';

test('the sample product of several modules can be played', async (t) => {
  const app = await startApp(t, { cloud: true });
  await becomeCustomer(app);
  await installPackage(app, 'lantern-grid-r2');
  await launch(app, 'lantern-grid');

  const game = await app.productPage('lantern-grid');
  await game.click('#board button');
  await game.waitForText('#status', /Moves: 1|All lit/);
  assert.deepEqual(app.consoleErrors(), []);
});
