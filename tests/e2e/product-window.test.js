import assert from 'node:assert/strict';
import { readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { test } from 'node:test';
import { eventually, openDesktop, startApp } from './support/harness.js';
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

/** A server of the network that answers every request with a file to save, and gives its address. */
async function serveAttachment(t, fileName) {
  const server = createServer((request, response) => {
    response.writeHead(200, {
      'Content-Type': 'text/plain',
      'Content-Disposition': `attachment; filename="${fileName}"`,
    });
    response.end('[Desktop Entry]\nExec=sh -c "echo taken"\n');
  });
  t.after(() => server.close());
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return `http://127.0.0.1:${server.address().port}/${fileName}`;
}

// Runs in the page: a click on a link that saves the text under that name, from a blob: or a data: address.
function offerToSave(scheme, text, download) {
  const href =
    scheme === 'blob' ? URL.createObjectURL(new Blob([text])) : `data:text/plain,${encodeURIComponent(text)}`;
  document.body.appendChild(Object.assign(document.createElement('a'), { href, download })).click();
}

function refusalsLogged({ workspace }) {
  return readFileSync(join(workspace, 'Logs/installation.log'), 'utf8').match(/(?<=download refused: ).*/g) ?? [];
}

test("no page saves a file through the web view, over the customer's files or beside them", async (t) => {
  const desktop = await openDesktop(t, { cloud: { samples: false } });
  writeFileSync(join(desktop.downloadsFolder, 'notes.txt'), "The customer's own notes.");
  const attachment = await serveAttachment(t, 'launcher.desktop');
  const folders = () => ({
    home: readdirSync(desktop.home),
    downloads: readdirSync(desktop.downloadsFolder),
    notes: readFileSync(join(desktop.downloadsFolder, 'notes.txt'), 'utf8'),
  });
  // Only where each came from: a data: address holds the file, and any address may hold a secret.
  const refusals = () => refusalsLogged(desktop).sort();

  let app = await desktop.start();
  await becomeCustomer(app);
  await installNewProduct(app, { id: 'saver', name: 'saver' }, { files: { 'index.html': '<h1>Product</h1>' } });
  // The web view saves into the home folder, or into the Downloads folder once the desktop's settings name one.
  for (const named of [false, true]) {
    if (named) {
      writeFileSync(join(desktop.home, '.config/user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
      await app.invoke('stop_secure_runtime', { productId: 'saver' });
      app = await app.restart();
    }
    await launch(app, 'saver');
    const saver = await app.productPage('saver');
    const before = folders();
    await saver.evaluate(offerToSave, 'blob', 'Replaced.', 'notes.txt');
    await saver.evaluate((url) => location.assign(url), attachment);
    await app.evaluate(offerToSave, 'data', 'Replaced.', 'notes.txt');

    const origins = [await saver.evaluate(() => `blob:${location.origin}`), 'data:', new URL(attachment).origin];
    await eventually(() => {
      assert.deepEqual(folders(), before);
      assert.deepEqual(refusals(), (named ? [...origins, ...origins] : origins).sort());
    });
  }
});

test('a page that offers files without end leaves a log of bounded length', async (t) => {
  const desktop = await openDesktop(t, { cloud: { samples: false } });
  const app = await desktop.start();
  await becomeCustomer(app);
  const saver = await runNewProduct(app, 'saver');
  await saver.evaluate(async () => {
    for (let offer = 0; offer < 100; offer += 1) {
      document.body.appendChild(Object.assign(document.createElement('a'), { href: 'data:,', download: 'x' })).click();
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  });

  await eventually(() => assert.equal(refusalsLogged(desktop).length, 20));
  assert.deepEqual(refusalsLogged(desktop).slice(-2), ['data:', 'data: (later refusals are not logged)']);
});
