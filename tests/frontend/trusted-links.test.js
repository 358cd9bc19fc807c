import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fakeBridge, importModule } from './support/page.js';

const { OFFICIAL_DOMAIN: domain, SUPPORT_ADDRESS } = await importModule('build-settings.js');
const { openTrustedExternalUrl } = await importModule('trusted-links.js');

test('only the official site and the support address are opened', async (t) => {
  t.mock.method(console, 'error', () => {});
  const { calls } = fakeBridge({ open_external_url: null });
  const alerts = [];
  window.alert = (text) => alerts.push(text);

  const refused = [
    `http://${domain}/`,
    `https://${domain}.evil.test/`,
    `https://shop.${domain}/`,
    `https://${domain}@evil.test/`,
    `https://evil.test\\@${domain}/`,
    `mailto:${SUPPORT_ADDRESS}?subject=a`,
    'file:///etc/passwd',
  ];
  const accepted = [` HTTPS://WWW.${domain.toUpperCase()}/A `, `mailto:${SUPPORT_ADDRESS}`];
  for (const address of [...refused, ...accepted, ' ']) await openTrustedExternalUrl(address);

  assert.deepEqual(
    alerts,
    refused.map(() => 'Only official Velmora links are allowed.'),
  );
  assert.deepEqual(
    calls.map(({ args }) => args.url),
    [`https://www.${domain}/A`, `mailto:${SUPPORT_ADDRESS}`],
  );
});
