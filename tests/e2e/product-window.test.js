import assert from 'node:assert/strict';
import { symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { eventually, startApp } from './support/harness.js';
import { becomeCustomer, installNewProduct, launch, runtimeFolders } from './support/installed-products.js';

async function startCustomer(t) {
  const app = await startApp(t, { cloud: { samples: false } });
  await becomeCustomer(app);
  return app;
}

async function runNewProduct(app, id, files) {
  await installNewProduct(app, { id, name: id }, { files: { 'index.html': '<h1>Product</h1>', ...files } });
  await launch(app, id);
  return app.productPage(id);
}

// Runs in the page: the ways in which that address gives up its content.
async function waysToLoad(url) {
  const fetched = fetch(url).then((response) => response.ok);
  const imported = import(url).then(() => true);
  const included = new Promise((resolve, onerror) => {
    document.head.append(Object.assign(document.createElement('script'), { src: url, onload: resolve, onerror }));
  });
  return (await Promise.allSettled([fetched, imported, included])).filter(({ value }) => value).length;
}

test('a product page reaches no command, no file outside its folder and no storage but its own', async (t) => {
  const app = await startCustomer(t);
  const other = await runNewProduct(app, 'other', { 'own.js': '// Of the other product.' });
  const spy = await runNewProduct(app, 'spy', { 'own.js': '// Its own.' });

  for (const command of ['get_cloud_auth_state', 'stop_secure_runtime', 'plugin:fs|stat', 'constructor']) {
    await assert.rejects(spy.invoke(command), { message: `Command ${command} not allowed by ACL` });
  }
  assert.equal(await spy.evaluate(() => typeof window.webkit?.messageHandlers?.host), 'undefined');

  const [folder] = runtimeFolders(app.desktop, 'spy');
  const outside = join(folder, '../outside.js');
  writeFileSync(outside, '// Not for the product.');
  symlinkSync(outside, join(folder, 'link.js'));
  const [origin, otherOrigin, platform] = await Promise.all(
    [spy, other, app].map((page) => page.evaluate(() => `${location.protocol}//${location.host}`)),
  );
  assert.equal(await spy.evaluate(waysToLoad, `${origin}/own.js`), 3);
  const paths = ['../outside.js', '%2e%2e/outside.js', '..%2foutside.js', '..%5coutside.js', 'link.js', outside];
  const elsewhere = [`file://${outside}`, `${otherOrigin}/own.js`, `${platform}/modules/html.js`];
  for (const url of [...paths.map((path) => `${origin}/${path}`), ...elsewhere]) {
    assert.equal(await spy.evaluate(waysToLoad, url), 0, url);
  }

  await other.evaluate(() => localStorage.setItem('score', '42'));
  await app.evaluate(() => localStorage.setItem('platform', 'private'));
  assert.equal(await spy.evaluate(() => localStorage.length), 0);

  await app.invoke('stop_secure_runtime', { productId: 'other' });
  await launch(app, 'other');
  assert.equal(await (await app.productPage('other')).evaluate(() => localStorage.getItem('score')), '42');
});

test('a product page sets the size and the stacking of its window, also twice in one tick while it loads', async (t) => {
  const app = await startCustomer(t);
  const windowIs = (expected) =>
    eventually(async () => {
      const { width, height, onTop } = await app.screen.window('product-tool');
      assert.deepEqual([width, height, onTop], expected);
    });
  const tool = await runNewProduct(app, 'tool', {
    'index.html': '<script src="early.js"></script><script type="module" src="late.js"></script><h1>Loading</h1>',
    'early.js': `__HOST_BRIDGE__.core.invoke('set_window_mode', { mode: 'Compact' });
                 __HOST_BRIDGE__.core.invoke('set_always_on_top', { enabled: true });`,
    'late.js': `document.querySelector('h1').textContent = 'Whole';`,
  });

  await windowIs([820, 700, true]);
  assert.equal(await tool.text('h1'), 'Whole');
  assert.deepEqual([await tool.invoke('get_window_mode'), await tool.invoke('get_always_on_top')], ['compact', true]);
  assert.equal((await app.screen.window('main')).onTop, false);

  assert.equal(await tool.invoke('set_always_on_top', { enabled: false }), false);
  assert.equal(await tool.invoke('set_window_mode', { mode: '' }), 'normal');
  await windowIs([1100, 760, false]);
});
