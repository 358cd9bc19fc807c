import assert from 'node:assert/strict';
import test from 'node:test';
import { eventually, startApp, until } from './support/harness.js';

function windowBecomes(app, wanted) {
  return eventually(async () => {
    const actual = await app.screen.window();
    assert.deepEqual(actual, { ...actual, ...wanted });
  });
}

// The program has heard of a new size once its page has.
function pageFollows(app) {
  return until(async () => (await app.screen.window()).width === (await app.evaluate(() => innerWidth)));
}

test('geometry and browser storage survive a restart', async (t) => {
  let app = await startApp(t);
  await windowBecomes(app, { title: 'Velmora Platform v2.7.24', width: 1100, height: 760, focused: true });

  const place = { x: 123, y: 77, width: 901, height: 655 };
  await app.screen.place('main', place);
  await windowBecomes(app, place);
  await pageFollows(app);
  await app.evaluate(() => localStorage.setItem('last word', 'kept'));
  app = await app.restart();
  await windowBecomes(app, { ...place, maximized: false });
  assert.equal(await app.evaluate(() => localStorage.getItem('last word')), 'kept');

  // Neither may drift: the second time it is restored without having been moved.
  await app.invoke('hide_main_platform_window');
  await until(async () => (await app.screen.windows()).length === 0);
  await app.invoke('show_main_platform_window');
  await windowBecomes(app, place);
  app = await app.restart();
  await windowBecomes(app, place);

  await app.screen.maximize('main');
  await windowBecomes(app, { maximized: true, width: 1920 });
  await pageFollows(app);
  app = await app.restart();
  await windowBecomes(app, { maximized: true, width: 1920 });
});

test('the compact sign-in has its size, also coming from a maximised or hidden window', async (t) => {
  const app = await startApp(t);
  await app.screen.maximize('main');
  await windowBecomes(app, { maximized: true, width: 1920 });
  await pageFollows(app);

  await app.invoke('set_direct_launch_auth_window', { enabled: true });
  await windowBecomes(app, { title: 'Secure Sign In · Zenthra', x: 730, y: 300, width: 460, height: 600 });
  await app.screen.place('main', { width: 100, height: 100 });
  await windowBecomes(app, { width: 360, height: 500 });

  await app.invoke('hide_main_platform_window');
  await app.invoke('set_direct_launch_auth_window', { enabled: false });
  await until(async () => (await app.screen.windows()).length === 0);
  await app.invoke('show_main_platform_window');
  await windowBecomes(app, { title: 'Velmora Platform v2.7.24', x: 370, y: 210, width: 1180, height: 780 });
});

test('stored sizes are physical pixels, the sign-in size logical ones', async (t) => {
  const app = await startApp(t, { env: { GDK_SCALE: '2' } });
  await windowBecomes(app, { width: 1100, height: 1000 }); // The minimum height of 500 is logical too.
  await app.invoke('set_direct_launch_auth_window', { enabled: true });
  await windowBecomes(app, { width: 920 });
});
