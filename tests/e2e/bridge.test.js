import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import test from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { eventually, startApp } from './support/harness.js';

test('the bridge', async (t) => {
  const app = await startApp(t, { cloud: true });
  const { desktop } = app;
  const site = `https://${app.cloud.domain}`;

  await t.test('rejects with the bare text', async () => {
    const rejection = (...call) =>
      app.evaluate((name, args) => window.__HOST_BRIDGE__.core.invoke(name, args).catch((reason) => reason), ...call);
    assert.equal(await rejection('launch_product', {}), 'Command launch_product not found');
    assert.equal(
      await rejection('cloud_health_check', {}),
      'invalid args `url` for command `cloud_health_check`: command cloud_health_check missing required key url',
    );
    assert.equal(
      await rejection('get_programdata_path', { kind: 'é\0"\n😀' }),
      'Unknown ProgramData path kind: é\0"\n😀',
    );
  });

  await t.test('gives a foreign frame nothing to call', async () => {
    const intruder = async (url) => {
      const post = (text) => window.webkit.messageHandlers.host.postMessage(text).catch(() => {});
      const call = `\n${JSON.stringify({ url })}\nopen_external_url`;
      await Promise.all([post(call), post(`{invoke key}${call}`), post({ call })]);
      parent.postMessage(typeof window.__HOST_BRIDGE__, '*');
    };
    const seen = await app.evaluate((page) => {
      const frame = Object.assign(document.createElement('iframe'), {
        src: `data:text/html,${encodeURIComponent(page)}`,
      });
      document.body.append(frame);
      return new Promise((resolve) => addEventListener('message', ({ data }) => resolve(data)));
    }, `<script>(${intruder})('${site}/intruder')</script>`);
    assert.equal(seen, 'undefined'); // That it opened nothing shows below.
  });

  await t.test('lets only official links reach the desktop', async () => {
    const open = (url) => app.invoke('open_external_url', { url });
    const { domain } = app.cloud;
    for (const url of [
      `http://${domain}/`,
      `https://shop.${domain}/`,
      `${site}.evil.test/`,
      `https://evil.test\\@${domain}/`,
      `mailto:support@${domain}?subject=x`,
      'file:///etc/passwd',
    ]) {
      await assert.rejects(open(url), { message: 'Only official Velmora links are allowed.' }, url);
    }
    await assert.rejects(open('--help'), { message: 'Invalid external URL: relative URL without a base' });

    assert.equal(await open(`HTTPS://WWW.${domain.toUpperCase()}:8443/a b;$(id)`), null);
    await open(`MAILTO:Support@${domain}`);
    assert.equal(await app.invoke('open_downloads_folder'), desktop.downloadsFolder);
    const expected = [desktop.downloadsFolder, `https://www.${domain}:8443/a%20b;$(id)`, `mailto:Support@${domain}`];
    await eventually(() => assert.deepEqual(desktop.opened().sort(), expected));
  });

  await t.test('keeps the window on its own page', async () => {
    await app.evaluate(() => (window.samePage = true));
    for (const url of [`${site}/`, 'about:blank', 'data:text/html,away', 'velmora-product://product-a/']) {
      await app.evaluate((to) => void (location.href = to), url);
      await assert.doesNotReject(app.invoke('get_window_mode'), url);
      // WebKit itself fails the loads that are under way when the page asks for a data: URL.
      await eventually(async () =>
        assert.equal(await app.evaluate(() => fetch('/index.html').then(({ ok }) => ok)), true),
      );
      assert.equal(await app.evaluate(() => window.samePage), true, url);
    }

    await app.evaluate(() => void (location.href = 'about:srcdoc'));
    await app.waitFor(() => !window.samePage && location.protocol === 'velmora:' && document.readyState === 'complete');
  });

  await t.test('picks a file in a real dialog', async () => {
    const path = join(desktop.home, 'Bild.PNG');
    writeFileSync(path, '12345');
    const options = { multiple: true, title: 'Pick', filters: [{ name: 'Pictures', extensions: ['png'] }] };
    const ask = () =>
      app.evaluate((values) => {
        window.picking = window.__HOST_BRIDGE__.dialog.open(values);
      }, options);

    await ask();
    await app.screen.close('Pick');
    assert.equal(await app.evaluate(() => window.picking), null);
    await assert.rejects(app.invoke('plugin:fs|stat', { path }), { message: `forbidden path: ${path}` });

    await ask();
    await app.screen.pickFile('Pick', path);
    assert.deepEqual(await app.evaluate(() => window.picking), [path]);
    assert.equal((await app.invoke('plugin:fs|stat', { path })).size, 5);
  });
});

// WebKit lets go of its script context ten seconds after the page's last message, and may make a new one the next
// time it needs one. An answer that comes later, and what follows it, must leave the program running.
test('answers that come after a quiet spell', async (t) => {
  // Without its quarantine, ASan gives back the memory of an ended script engine at once, so that a stale read of a
  // long text faults, and does so in the first attempt or two.
  const app = await startApp(t, { cloud: true, env: { ASAN_OPTIONS: 'quarantine_size_mb=0' } });
  const route = 'api.velmoraProducts';
  const catalogue = { success: true, data: { products: [] }, notes: `é\0"😀${'x'.repeat(1 << 20)}` };
  for (let attempt = 1; attempt <= 3; attempt++) {
    app.cloud.fault(route, { stall: true, times: 1, json: catalogue });
    await app.evaluate((url) => {
      window.late = window.__HOST_BRIDGE__.core.invoke('load_public_product_catalog', { url });
    }, app.cloud.urls[route]);
    await app.cloud.waitForStall(route);
    await sleep(12_000);
    app.cloud.releaseStalls();
    assert.equal(await app.evaluate(() => window.late.then(({ notes }) => notes)), catalogue.notes);

    assert.equal(await app.invoke('get_window_mode'), 'normal');
    await sleep(15_000);
    assert.equal(app.process.status, undefined, `Attempt ${attempt} ended the program:\n${app.process.stderr}`);
  }
});
