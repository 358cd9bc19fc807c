import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fakeBridge, fakeStorage, importFreshModule, importModule, recordEvents } from './support/page.js';

process.env.TZ = 'UTC';

const MODE_KEY = 'qz-platform-view-mode-v2-m1c1a';

test('every form of a time stamp gives the same date, and what is none comes back', async () => {
  const { formatEnglishDate, formatEnglishDateTime } = await importModule('date-format.js');
  for (const value of ['unix:1700000000', ' UNIX:1700000000.5 ', 1700000000, '1700000000000', '2023-11-14T22:13:20Z']) {
    assert.equal(formatEnglishDateTime(value), '14 Nov 2023, 22:13:20');
  }
  assert.equal(formatEnglishDateTime(0), '01 Jan 1970, 00:00:00');
  assert.deepEqual([null, '', '—', 'unix:soon', '170000000000'].map(formatEnglishDate), [
    '—',
    '—',
    '—',
    'unix:soon',
    '170000000000',
  ]);
});

test('only a three-part version replaces the one shown', async () => {
  const config = await importFreshModule('platform-config.js');
  for (const refused of ['2.7', 'v2.7.24', '2.7.24.1', '', null]) {
    assert.equal(config.setInstalledPlatformVersion(refused), '—');
  }
  config.setInstalledPlatformVersion(' 2.7.24-rc.1+build.5 ');
  assert.equal(config.PLATFORM_VERSION, '2.7.24-rc.1+build.5');
});

test('a chosen view is stored and announced, an enforced one is neither', async () => {
  const storage = fakeStorage({ [MODE_KEY]: 'Developer' });
  const events = recordEvents('qz:view-mode');
  const view = await importFreshModule('view-mode.js');
  assert.ok(view.isCustomerView());

  view.setViewMode('developer');
  view.setViewMode('developer');
  view.enforceRuntimeViewMode('customer');
  assert.throws(() => view.setViewMode('admin'), { message: 'Unsupported view mode: admin' });

  assert.equal(view.getViewMode(), 'customer');
  assert.equal(storage.get(MODE_KEY), 'developer');
  assert.deepEqual(events, [['qz:view-mode', { mode: 'developer' }]]);
});

test('an installation card that fails leaves the other panels of either settings page to load', async (t) => {
  const damaged = 'Invalid installation report: key must be a string at line 1 column 3';
  fakeBridge({
    get_platform_installation_status: () => {
      throw damaged;
    },
    get_platform_update_authority_status: { state: 'up_to_date', latestVersion: '2.7.24', discoveryMissingFields: [] },
    discover_platform_update: {},
    get_release_candidate_info: { releaseId: 'RC-1', platformVersion: '2.7.24' },
  });
  const loading = {
    'platform-installation-card': 'Loading installation status…',
    'platform-update-authority': 'Loading Platform update status…',
    'production-qa-card': 'Loading admin diagnostics…',
  };
  const settings = await importFreshModule('settings.js');
  const pages = [
    [settings.renderSettings, settings.mountSettings, 'Customer Settings mount failed'],
    [settings.renderAdministratorSettings, settings.mountAdministratorSettings, 'Administrator Settings mount failed'],
  ];
  for (const [render, mount, failure] of pages) {
    const markup = String(render());
    const panels = new Map(
      Object.entries(loading).map(([id, text]) => {
        assert.ok(markup.includes(text), `${failure}: ${text}`);
        const audience = new RegExp(`id="${id}" data-update-audience="(\\w+)"`).exec(markup)?.[1];
        const dataset = { updateAudience: audience };
        return [id, { innerHTML: text, dataset, isConnected: true, contains: () => false, querySelector: () => null }];
      }),
    );
    globalThis.document = { getElementById: (id) => panels.get(id) ?? null, querySelector: () => null };
    const logged = t.mock.method(console, 'error', () => {});

    await mount();

    const shown = Object.fromEntries([...panels].map(([id, panel]) => [id, panel.innerHTML]));
    assert.match(shown['platform-installation-card'], /package-message error[^]*key must be a string/, failure);
    assert.match(shown['platform-installation-card'], /data-action="repair-platform-installation"/, failure);
    for (const id of ['platform-update-authority', 'production-qa-card']) {
      assert.doesNotMatch(shown[id], /Loading/, `${failure}: ${id}`);
    }
    assert.deepEqual(
      logged.mock.calls.map((call) => call.arguments),
      [[failure, damaged]],
    );
    logged.mock.restore();
  }
});

test('the page works without browser storage', async () => {
  Object.defineProperty(globalThis, 'localStorage', { configurable: true, get: () => assert.fail('denied') });
  const view = await importFreshModule('view-mode.js');
  assert.equal(view.setViewMode('developer'), 'developer');
});
