import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { submitSignIn } from './support/customer.js';
import { eventually, startApp, until } from './support/harness.js';
import { becomeCustomer, installNewProduct, runtimeFolders } from './support/installed-products.js';

const NAME = 'The "100%u" ../Game $(id)';

/** `theirs` are the customer's own files on the Desktop, by name. */
async function customerWithShortcut(t, { rememberMe, productName = NAME, theirs = {} } = {}) {
  const app = await startApp(t, { cloud: { samples: false }, installed: true });
  const { desktop } = app;
  await becomeCustomer(app, { rememberMe });
  for (const [file, content] of Object.entries(theirs)) writeFileSync(join(desktop.desktopFolder, file), content);
  await installNewProduct(app, { id: 'game', name: productName }, { files: { 'index.html': '<h1>Playing</h1>' } });

  const [name, ...others] = readdirSync(desktop.desktopFolder).filter((file) => !(file in theirs));
  assert.deepEqual(others, []);
  const shortcut = join(desktop.desktopFolder, name);
  return { app, desktop, shortcut, doubleClick: () => desktop.spawn(['launch', shortcut], 'gio') };
}

function onlyWindowIs({ screen }, label) {
  return eventually(async () =>
    assert.deepEqual(
      (await screen.windows()).map((window) => window.label),
      [label],
    ),
  );
}

test('a shortcut starts its product cold, and the program ends when the product closes', async (t) => {
  const { app, desktop, doubleClick } = await customerWithShortcut(t);
  await app.quit();

  // The launcher ends at once, but its output stays open as long as the program that it started.
  const [output] = doubleClick().streams;

  await onlyWindowIs(desktop, 'product-game');
  assert.equal(output.readableEnded, false);
  await desktop.screen.close('product-game');
  await until(() => output.readableEnded, 'the program to end');
  assert.deepEqual(runtimeFolders(desktop, 'game'), []);
});

test("a shortcut of the longest name moves aside for the customer's file of that name, and starts its product", async (t) => {
  const longest = '\u{1F3AE}'.repeat(56);
  const theirs = { [`${longest}.desktop`]: 'my own' };
  const { app, desktop, shortcut, doubleClick } = await customerWithShortcut(t, { productName: longest, theirs });
  assert.equal(shortcut, join(desktop.desktopFolder, `${longest} (2).desktop`));
  await app.quit();

  doubleClick();

  await onlyWindowIs(desktop, 'product-game');
  assert.equal(readFileSync(join(desktop.desktopFolder, `${longest}.desktop`), 'utf8'), 'my own');
});

test('a deleted shortcut is recovered at the next start, and works through the running instance', async (t) => {
  const { app: first, shortcut, doubleClick } = await customerWithShortcut(t);
  rmSync(shortcut);
  const app = await first.restart();
  await until(() => existsSync(shortcut), 'the shortcut to be recovered');
  assert.equal((await app.invoke('get_secure_runtime_status', { productId: 'game' })).shortcutAvailable, true);

  doubleClick();

  assert.equal(await (await app.productPage('game')).text('h1'), 'Playing');
  await onlyWindowIs(app, 'product-game');

  // A plain start asks for the Platform itself, which must then outlive the product.
  await app.desktop.spawn().exited();
  await app.screen.window('main');
  await app.screen.close('product-game');
  await onlyWindowIs(app, 'main');
  await app.quit();
});

test('a shortcut of a customer who is signed out leads through the compact sign-in', async (t) => {
  const { app: first } = await customerWithShortcut(t, { rememberMe: false });
  const app = await first.restart(['--launch-product', 'game', '--silent']);

  await app.waitForText('body.direct-launch-auth #auth-message', 'Sign in to continue');
  assert.ok((await app.screen.window('main')).width < 900);
  await submitSignIn(app);

  await onlyWindowIs(app, 'product-game');
  await app.screen.close('product-game');
  assert.equal(await app.exited(), 0);
});
