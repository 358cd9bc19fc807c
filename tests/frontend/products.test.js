import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { fakeBridge, fakeStorage, hold, importModule } from './support/page.js';

// Nothing is on screen here: the tests read the markup that a render gives.
const intervals = new Map();
Object.assign(globalThis, {
  document: { getElementById: () => null },
  requestAnimationFrame: () => 0,
  setInterval: (tick, milliseconds) => intervals.set(milliseconds, tick),
  clearInterval() {},
});
fakeStorage();

const { initializeAuthState } = await importModule('auth-state.js');
const { getCatalogue, loadCatalogue } = await importModule('product-catalogue.js');
const { normalizeProduct } = await importModule('product-data-contract.js');
const { getRuntime, refreshRuntimeStatus } = await importModule('product-runtime.js');
const { standingOf } = await importModule('product-standing.js');
const products = await importModule('products.js');

const commands = {};
const { calls, emit } = fakeBridge(commands);
const callsOf = (name) => calls.filter(({ command }) => command === name).map(({ args }) => args);
const refuse = (text) => () => Promise.reject(text);

const release = (revision) => ({ packageId: `p${revision}`, revision, version: `${revision}.0.0` });
const sellable = { sku: 'SKU', releases: [2, 3, 1].map((n) => ({ ...release(n), packageFile: 'p', sha256: 'a' })) };
const installed = (id, revision, more) => ({ id, installed: true, verified: true, ...release(revision), ...more });

function serve({ listed = [], owned = [], records = [], source = 'cloud' }) {
  commands.load_public_product_catalog = { data: { products: listed } };
  commands.load_cloud_product_manifest = { source, manifest: { products: owned } };
  commands.get_product_packages = { products: records };
}

async function setSignedIn(authenticated) {
  commands.get_cloud_auth_state = authenticated ? { authenticated } : null;
  await initializeAuthState({ validateSavedSession: false });
}

const messageLine = () => /id="products-message" class="(.*?)".*?>(.*?)</.exec(products.renderMyProducts()).slice(1);

beforeEach(async () => {
  commands.get_running_secure_runtimes = [];
  commands.get_secure_runtime_status = { installed: true, verified: true, running: false };
  await setSignedIn(false);
  await setSignedIn(true);
  products.resetProductCatalogView('my');
  calls.length = 0;
});

test('each situation has its standing and its actions', () => {
  const owned = normalizeProduct({ id: 'a', purchaseUrl: 'https://evil.test/', ...sellable });
  const job = (state, error) => ({ id: 'j', state, version: '2.0.0', error });
  const current = installed('a', 2);
  const cases = [
    [{}, 'not-installed', 'Install p2'],
    [{ record: current }, 'ready', 'Play Now'],
    [{ record: installed('a', 1) }, 'update-available', 'Update p2, Play Now'],
    [{ record: installed('a', 3, { updateAvailable: true }) }, 'ready', 'Play Now'],
    [{ record: installed('a', 4) }, 'update-available', 'Update p2, Play Now'],
    [{ record: installed('a', 1, { verified: false }) }, 'repair-required', 'Repair p1'],
    [{ record: installed('a', 4), runtime: { damaged: true } }, 'repair-required', 'Repair p2'],
    [{ record: current, runtime: { activity: 'starting' } }, 'starting', '(Starting…)'],
    [{ record: current, runtime: { running: true }, account: 'signed-out' }, 'running', 'Focus, Stop'],
    [{ job: job('downloading') }, 'installing', '(Installing…), Cancel'],
    [{ job: job('installing') }, 'installing', '(Installing…), (Cancel)'],
    [{ job: job('paused') }, 'paused', 'Resume, Cancel'],
    [{ job: job('cancelled') }, 'not-installed', 'Install p2'],
    [{ job: job('failed', { action: 'sign-in' }) }, 'failed', 'Try Again, Cloud Sign In'],
    [{ job: job('failed', { recoverable: true }), record: current }, 'failed', 'Try Again, Play Now'],
    [{ job: job('failed', { recoverable: true }), record: current, runtime: { damaged: true } }, 'failed', 'Try Again'],
    [{ owned: normalizeProduct({ id: 'a' }) }, 'unreleased', ''],
    [{ owned: null, record: current }, 'not-entitled', 'Contact Support'],
    [{ owned: null, record: current, account: 'signed-out' }, 'signed-out', 'Cloud Sign In'],
    [{ owned: null, account: 'loading' }, 'checking', '(Checking…)'],
    [{ owned: null, account: 'failed' }, 'offline', 'Refresh Products'],
    [{ owned: null, account: 'failed', record: current }, 'ready', 'Play Now'],
  ];
  const describe = ({ label, data, waiting }) =>
    waiting ? `(${label})` : `${label} ${data['package-id'] ?? ''}`.trim();
  for (const [facts, ...expected] of cases) {
    const { name, actions } = standingOf({ product: owned, owned, account: 'known', runtime: {}, ...facts });
    assert.deepEqual([name, actions.map(describe).join(', ')], expected);
  }
});

test('catalogue, manifest and registry meet under any of the names of a product', async () => {
  serve({
    listed: [{ id: 'live-dalvory', name: 'Listed' }, { id: 'Star_Chart' }, { id: 'star-chart' }, { name: 'No id' }],
    owned: [
      { id: 'private', aliases: ['star-chart-old'], ...sellable },
      { id: 'qz-live-zenthra-v1', name: 'Owned', category: 'Calm', ...sellable },
    ],
    records: [installed('zenlo', 1), installed('star-chart-old', 1)],
  });
  await loadCatalogue();

  const { entries, find } = getCatalogue('all');
  const rows = entries.map(({ key, owned, record }) => [key, Boolean(owned), record?.id]);
  assert.deepEqual(rows, [
    ['zenlo', true, 'zenlo'],
    ['star-chart', false, undefined],
    ['private', true, 'star-chart-old'],
  ]);
  assert.deepEqual([entries[0].product.name, entries[0].product.category], ['Listed', 'Calm']);
  for (const name of ['ZENLO', 'live-zenthra', 'live-dalvory']) assert.equal(find(name), entries[0]);
  assert.equal(getCatalogue('my').entries.length, 2);

  await setSignedIn(false);
  assert.ok(getCatalogue('all').entries.every(({ owned }) => !owned));
});

test('without the cloud the last catalogue and the installed products remain', async () => {
  serve({ listed: [{ id: 'a' }], records: [installed('b', 1)] });
  assert.equal(getCatalogue('my').state, 'loading');
  commands.load_cloud_product_manifest = refuse('Cloud manifest request failed for x');
  await loadCatalogue();
  commands.load_public_product_catalog = refuse('Velmora Products request failed for x');
  await loadCatalogue();

  const keys = (mode) => getCatalogue(mode).entries.map(({ key }) => key);
  assert.deepEqual([keys('all'), keys('my')], [['a', 'b'], ['b']]);
  assert.match(messageLine().join(), /warning,Velmora Cloud cannot be reached/);
});

test('a cached manifest is confirmed with the cloud once per sign-in', async () => {
  serve({ source: 'cache' });
  await loadCatalogue();
  await loadCatalogue();
  const forced = callsOf('load_cloud_product_manifest').map(({ forceRefresh }) => forceRefresh);
  assert.deepEqual(forced, [false, true, false]);
});

test('the message of a failed direct launch stays until the customer does something else', async () => {
  serve({ owned: [{ id: 'zenlo', name: 'Zenlo', ...sellable }], records: [installed('zenlo', 1)] });
  products.openProductFromCatalog('zenlo', 'my');
  products.showProductFailure('It broke.');
  await products.mountProducts();
  await setSignedIn(true);
  assert.deepEqual(messageLine(), ['package-message error', 'It broke.']);

  assert.equal(await products.handleProductControl({ dataset: { route: 'help' } }), false);
  assert.equal(messageLine()[1], 'It broke.');
  assert.equal(await products.handleProductControl({ dataset: { productTab: 'help' } }), true);
  assert.deepEqual(messageLine(), ['package-message', 'Zenlo · Update Available']);
});

test('what comes of an installation is told on the page of its product and on the list, never on another', async () => {
  serve({ owned: ['Zenlo', 'Lantern'].map((name) => ({ id: name.toLowerCase(), name, ...sellable })) });
  await products.mountProducts();
  Object.assign(commands, {
    download_secure_package: { localPath: '/p', bytesWritten: 1 },
    verify_package_integrity: {},
    install_protected_product_package() {
      commands.get_product_packages = { products: [installed('zenlo', 2)] };
      return { productId: 'zenlo', productName: 'Zenlo', version: '2.0.0' };
    },
    record_product_download_failure: null,
  });
  const granted = (authorization) => authorization.resolve({ token: 't', size: 1 });
  const refused = (authorization) => authorization.reject('Secure download session failed · HTTP 403 · server: No.');
  const NOT_YOURS = [
    'package-message error',
    'Your account does not include this product. Check your subscription or contact Support.',
  ];
  const cases = [
    ['lantern', refused, ['package-message', 'Lantern · Not Installed'], NOT_YOURS],
    ['', refused, ['package-message', '2 products · 0 installed'], NOT_YOURS],
    ['zenlo', refused, NOT_YOURS, NOT_YOURS],
    ['lantern', granted, ['package-message', 'Lantern · Not Installed'], ['package-message', 'Zenlo · Ready to Play']],
    [
      '',
      granted,
      ['package-message success', 'Zenlo 2.0.0 is installed.'],
      ['package-message', 'Zenlo · Ready to Play'],
    ],
    ['zenlo', granted, ['package-message success', 'Zenlo 2.0.0 is installed.']],
  ];
  for (const [shown, answer, there, onZenlo] of cases) {
    products.openProductFromCatalog('zenlo', 'my');
    const authorization = hold(commands, 'create_package_download_session');
    const control = { dataset: { downloadAction: 'customer-download', productId: 'zenlo' } };
    const installing = products.handleProductControl(control);
    await authorization.called;
    products.openProductFromCatalog(shown, 'my');
    answer(authorization);
    await installing;
    assert.deepEqual(messageLine(), there, `${shown} ${answer.name}`);
    if (!onZenlo) continue;
    products.openProductFromCatalog('zenlo', 'my');
    assert.deepEqual(messageLine(), onZenlo, `zenlo after ${answer.name}`);
  }
});

test('running products get heartbeats, and their end is noticed with or without its event', async () => {
  serve({});
  const windows = new Set(['a', 'b']);
  commands.get_running_secure_runtimes = [{ productId: 'a' }, { productId: 'b' }];
  commands.get_secure_runtime_lifecycle_status = ({ productId }) => ({ running: windows.has(productId) });
  commands.heartbeat_runtime_session = {};
  await products.mountProducts();

  let answer;
  commands.get_secure_runtime_status = () => new Promise((resolve) => (answer = resolve));
  const overtaken = refreshRuntimeStatus('a');
  emit('qz-runtime-window-closed', { productId: 'a' });
  answer({ running: true });
  await overtaken;
  await intervals.get(60_000)();
  assert.deepEqual(callsOf('heartbeat_runtime_session'), [{ productId: 'b' }]);

  windows.clear();
  await intervals.get(3000)();
  assert.equal(getRuntime('b').running, false);
});

test('a direct launch needs an id, and passes on the refusal of the back end', async () => {
  await assert.rejects(products.launchStartupProduct(' '), /did not provide a Product ID/);
  commands.launch_protected_product_with_cloud_grant = refuse('Not installed.');
  await assert.rejects(products.launchStartupProduct('c'), (error) => error === 'Not installed.');
  assert.equal(getRuntime('c').activity, '');
});
