import assert from 'node:assert/strict';
import { test } from 'node:test';
import { importModule } from './support/page.js';

const { administratorView, customerView } = await importModule('platform-update-views.js');
const { formatSize } = await importModule('size-format.js');

const AVAILABLE = {
  currentVersion: '2.7.24',
  latestVersion: '2.10.0',
  state: 'update_available',
  stateLabel: 'Update Available',
  installerFilename: 'setup.exe',
  installerSha256: 'ab',
  signatureMetadataValid: true,
  discoveryMissingFields: [],
};
const STAGED = { state: 'ready', stagedPath: 'setup.exe', sha256Verified: true, signatureVerified: true };

const render = (view, changes) => String(view({ ...AVAILABLE, ...changes }));
const enabledActions = (markup) =>
  [...markup.matchAll(/update-action="(\w+)"\s*>/g)].map((match) => match[1]).join(' ');

test('each audience is offered only what can succeed', () => {
  const cases = [
    [{}, 'discover download', 'discover download'],
    [{ signatureMetadataValid: false }, 'discover', 'discover'],
    [{ installerFilename: '' }, 'discover', 'discover'],
    [{ latestVersion: '2.7.24.0' }, '', 'discover download'],
    [{ state: 'downloading' }, '', 'discover cancel'],
    [STAGED, 'discover install', 'discover install'],
    [{ ...STAGED, signatureVerified: false }, 'discover', 'discover'],
    [{ ...STAGED, state: 'installing' }, '', 'discover'],
  ];
  for (const [changes, ...expected] of cases) {
    const offered = [customerView, administratorView].map((view) => enabledActions(render(view, changes)));
    assert.deepEqual(offered, expected, JSON.stringify(changes));
  }
});

test('a customer is told of a release only when it is newer than what is installed', () => {
  for (const latestVersion of ['2.7.25beta', '2.7.24+1', '3']) {
    assert.match(render(customerView, { latestVersion }), /warning">Update Available<[^]* is available\./);
  }
  for (const latestVersion of ['2.7.24', '2.7.24-rc1', '2.7.3', '2.7', '—', '']) {
    const markup = render(customerView, { latestVersion });
    assert.match(markup, /verified">Platform Is Up to Date<[^]*You Run the Latest Version 2\.7\.24\./);
    assert.doesNotMatch(markup, /<button/);
  }
});

test('the last error outranks every other message, and nothing from outside becomes markup', () => {
  for (const view of [customerView, administratorView]) {
    const markup = render(view, {
      ...STAGED,
      lastError: '<img>',
      latestVersion: '9<img>',
      discoveryRawResponse: '<img>',
    });
    assert.match(markup, /package-message error"[^>]*>&lt;img&gt;</);
    assert.doesNotMatch(markup, /<img/);
  }
});

test('sizes are shown in the largest unit that fits', () => {
  assert.deepEqual([0, 1023, 1536, 2 ** 20, 2 ** 40].map(formatSize), ['—', '1023 B', '1.5 KB', '1.0 MB', '1024.0 GB']);
});
