import assert from 'node:assert/strict';
import { test } from 'node:test';
import { importModule } from './support/page.js';

const { buildContractReport, canonicalProductKey, normalizeCatalogState, normalizeProduct, normalizeRelease } =
  await importModule('product-data-contract.js');

function checkMembers(normalize, cases) {
  for (const [source, expected] of cases) {
    const result = normalize(Object.freeze(source));
    const members = Object.fromEntries(Object.keys(expected).map((key) => [key, result[key]]));
    assert.deepEqual(members, expected, JSON.stringify(source));
  }
}

test('the flagship has one key, and other ids only lose their case', () => {
  const ids = [' Live-dalvory ', 'QZ-Live-zenthra-V1', 'live-dalvory-zenthra', 'Other_Product', null, 0];
  assert.deepEqual(ids.map(canonicalProductKey), [
    'live-zenthra',
    'live-zenthra',
    'live-dalvory-zenthra',
    'other_product',
    '',
    '',
  ]);
});

test('a release takes the first usable candidate of each member', () => {
  checkMembers(normalizeRelease, [
    [null, { title: 'Release', releaseId: '', revision: 0, channel: 'STABLE', policy: 'OPTIONAL', published: true }],
    [
      { revision: 7, version: ' 1.2 ' },
      { releaseId: 'r7', version: '1.2', title: 'Version 1.2' },
    ],
    [{ release_id: 'R12' }, { revision: 12, releaseId: 'R12' }],
    [{ release_id: 'rr12' }, { revision: 0 }],
    [
      { revision: null, revisionNumber: 5, packageSize: 'big', size: ' 10 ' },
      { revision: 0, packageSize: 10 },
    ],
    [
      { recommended: 'No', policy: 'Recommended' },
      { policy: 'RECOMMENDED', recommended: true },
    ],
    [{ releasePolicy: 'recommended' }, { policy: 'RECOMMENDED', recommended: false }],
    [{ published: 'maybe', enabled: 'No' }, { published: false }],
    [{ published: ' no' }, { published: true }],
    [
      { sha256: ' ', checksum: 'ABC', buildNumber: false },
      { sha256: 'abc', buildNumber: 'false' },
    ],
  ]);
});

test('a product takes the first usable candidate of each member', () => {
  checkMembers(normalizeProduct, [
    ['text', { id: '', name: 'Unnamed Product', accessType: 'PAID', releases: [], promotion: {} }],
    [{ sku: ' ABC ' }, { id: 'abc', sku: 'ABC', productId: '' }],
    [{ product_id: 42 }, { id: '42', directoryId: '42', productId: '42' }],
    [{ releases: [], packages: [{}] }, { releases: [] }],
  ]);
  const { releases } = normalizeProduct({ id: 'live-dalvory', packages: [{}, { product_id: 'own' }] });
  assert.deepEqual(
    releases.map(({ productId }) => productId),
    ['live-zenthra', 'own'],
  );
});

test('a catalogue state keeps what it had beside the canonical manifest', () => {
  const items = [{ slug: 'Tide' }];
  const { source, manifest } = normalizeCatalogState({ source: 'cache', manifest: { contractVersion: 9, items } });
  assert.deepEqual(
    [source, manifest.contractVersion, manifest.items, manifest.products[0].id],
    ['cache', '1.0', items, 'tide'],
  );
  assert.equal(normalizeCatalogState(null), null);
});

test('the report names what each product lacks', () => {
  const complete = { id: 'a', sku: 'A', releases: [{ id: 1, version: '1', filename: 'a.zip', sha256: 'f' }] };
  const report = buildContractReport({ products: [complete, { releases: [{}] }] });
  assert.equal(report.valid, false);
  assert.deepEqual(
    report.results.map(({ missing }) => missing),
    [
      [],
      [
        'id',
        'sku|directoryId',
        'release::packageId',
        'release:unknown:version',
        'release::packageFile',
        'release::sha256',
      ],
    ],
  );
  assert.deepEqual(buildContractReport(null), { contractVersion: '1.0', products: 0, valid: true, results: [] });
});

test('no JSON value makes it fail', () => {
  for (const value of [null, 7, [], [null], { toString: 1, valueOf: 1 }, [{ toString: 1 }]]) {
    const everyMember = new Proxy({}, { get: () => value });
    normalizeRelease(everyMember);
    buildContractReport({ products: [value, everyMember] });
  }
});
