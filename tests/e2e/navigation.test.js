import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { openRoute, passWelcome } from './support/customer.js';
import { eventually, startApp } from './support/harness.js';

const CUSTOMER_PAGES = {
  dashboard: 'Featured Apps',
  products: 'On-Line Apps',
  cloud: 'Velmora Cloud',
  support: 'How Can We Help?',
  settings: 'Platform Installation',
  help: 'Quick answers',
};
const DEVELOPER_PAGES = {
  downloads: 'Download',
  updates: 'Secure Platform Update',
  'administrator-settings': 'Installation Authority',
};

const offeredRoutes = (app) =>
  app.evaluate(() => [...document.querySelectorAll('.nav-item:not([hidden])')].map(({ dataset }) => dataset.route));

const expectSidebar = (app, expected) =>
  eventually(async () => {
    const sidebar = await app.evaluate(() => {
      const element = document.getElementById('platform-sidebar');
      return {
        reach: Math.max(0, element.getBoundingClientRect().right),
        labels: element.querySelector('span').checkVisibility({ visibilityProperty: true }),
        expanded: document.querySelector('.sidebar-toggle').ariaExpanded,
      };
    });
    assert.deepEqual(sidebar, expected);
  });

const SIDEBAR = { reach: 230, labels: true, expanded: 'true' };
const RAIL = { reach: 78, labels: false, expanded: 'false' };
const CLOSED_DRAWER = { reach: 0, labels: false, expanded: 'false' };
const OPEN_DRAWER = { reach: 300, labels: true, expanded: 'true' };

test('the sidebar is a remembered rail in a wide window and a drawer in a narrow one', async (t) => {
  const first = await passWelcome(await startApp(t));
  await first.resize(1101, 700);
  await expectSidebar(first, SIDEBAR);
  await first.click('.sidebar-toggle');
  await expectSidebar(first, RAIL);

  const app = await first.restart();
  await expectSidebar(app, RAIL);

  await app.resize(1100, 700);
  await expectSidebar(app, CLOSED_DRAWER);
  for (const close of [() => app.press('Escape'), () => app.click('.sidebar-overlay'), () => openRoute(app, 'help')]) {
    await app.click('.sidebar-toggle');
    await expectSidebar(app, OPEN_DRAWER);
    await close();
    await expectSidebar(app, CLOSED_DRAWER);
  }

  await app.resize(1101, 700);
  await expectSidebar(app, RAIL);
});

/** The installed families that have the character. */
const familiesWith = (character) =>
  execFileSync('fc-list', [`:charset=${character.codePointAt(0).toString(16)}`, 'family'], { encoding: 'utf8' })
    .split(/[,\n]/)
    .filter(Boolean);

// A character that no font in the list has sends the web view through every installed font, at the first layout.
test('each symbol of the frame and the dashboard is in a font that its element names', async (t) => {
  const app = await passWelcome(await startApp(t));
  const uses = await app.evaluate(() => {
    const found = new Map();
    const texts = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    while (texts.nextNode()) {
      const { fontFamily } = getComputedStyle(texts.currentNode.parentElement);
      for (const [symbol] of texts.currentNode.data.matchAll(/[^\0-\x7f]/gu)) {
        found.set(`${symbol} in ${fontFamily}`, [symbol, fontFamily]);
      }
    }
    return [...found];
  });

  const unnamed = uses.filter(([, [symbol, list]]) => {
    const named = list.split(',').map((family) => family.trim().replace(/^"|"$/g, ''));
    return !familiesWith(symbol).some((family) => named.includes(family));
  });
  // Hidden parts count too: the developer's entries and the welcome.
  assert.ok(uses.some(([, [symbol]]) => symbol === '🛠'));
  assert.deepEqual(
    unnamed.map(([use]) => use),
    [],
  );
});

test('a production build offers only the customer pages, whatever is pressed', async (t) => {
  const app = await passWelcome(await startApp(t));
  await app.press('Control+Shift+d');
  await openRoute(app, 'help');
  await app.click('.help-faq-item:nth-child(2) .help-faq-toggle');
  await app.waitFor('.help-faq-item:nth-child(2) .help-faq-answer');

  const followed = await app.evaluate(() => {
    const control = Object.assign(document.createElement('button'), { hidden: true });
    control.dataset.viewMode = 'developer';
    document.body.appendChild(control).click();
    // An action that no page knows is still a control: nothing happens, not even the link's own navigation.
    const unknown = Object.assign(document.createElement('a'), { hidden: true, href: '#elsewhere' });
    unknown.dataset.action = 'no-such-action';
    document.body.appendChild(unknown).click();
    document.querySelector('[data-route="administrator-settings"]').click();
    return location.hash;
  });
  assert.equal(followed, '');
  await app.waitFor('.dashboard-hero');
  assert.deepEqual(await offeredRoutes(app), Object.keys(CUSTOMER_PAGES));
  assert.equal(await app.isVisible('.administrator-badge'), false);
});

test('a development build opens every page, none wider than its window, and switches views', async (t) => {
  const app = await passWelcome(await startApp(t, { cloud: true, developer: true }));
  for (const width of [1280, 760]) {
    await app.resize(width, 700);
    for (const [route, text] of Object.entries({ ...CUSTOMER_PAGES, ...DEVELOPER_PAGES })) {
      await openRoute(app, route);
      await app.waitForText('#platform-content', text);
      await app.waitForGone('.loading-state');
      const overflow = await app.evaluate(() => {
        const { scrollWidth, clientWidth } = document.getElementById('platform-content');
        return scrollWidth - clientWidth;
      });
      assert.equal(overflow, 0, `${route} at ${width} pixels`);
    }
  }
  assert.deepEqual(app.consoleErrors(), []);

  await app.click('.viewer-choice[data-view-mode="customer"]');
  await app.waitFor('.dashboard-hero');
  assert.deepEqual(await offeredRoutes(app), Object.keys(CUSTOMER_PAGES));
  await app.press('Control+Shift+d');
  await app.waitForText('#viewer-mode-message', 'Current mode: Administrator View');
});

test('the dashboard says when there are no products, and shows catalogue text as text', async (t) => {
  const app = await passWelcome(await startApp(t, { cloud: { samples: false } }));
  await app.waitForText('#dashboard-product-shelf', 'There are no products');

  const name = `"><img src=x onerror="document.title='broken'"> &amp;`;
  app.cloud.fault('api.velmoraProducts', {
    json: { success: true, data: { products: [{ id: `a" data-route="help`, name, icon: '<b>' }] } },
  });
  await openRoute(app, 'dashboard');
  assert.equal(await app.text('.dashboard-product-title'), name);
  assert.deepEqual(await app.texts('#dashboard-product-shelf :is(img, b, [data-route])'), []);
});
