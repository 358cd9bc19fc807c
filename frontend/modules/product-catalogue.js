// Joins the public catalogue, the customer's manifest and the registry into one list.
//
// An entry is { key, ids, product, owned, record }: `product` is what to show, `owned` the manifest's product if the
// customer has it, and `record` the registry's if it is installed.

import { isAuthenticated } from './auth-state.js';
import { errorText } from './bridge.js';
import { getPublicProducts } from './cloud-api.js';
import {
  findInstalledRecord,
  getCatalogState,
  getManifestError,
  getOwnedProducts,
  getPackageState,
  loadPackageManager,
  reloadRegistry,
} from './package-manager.js';
import { announce, onAnnounced } from './page-events.js';
import { normalizeProduct } from './product-data-contract.js';
import { canonicalProductId, productIds } from './product-identity.js';

// The last list outlives a failed load: an old catalogue serves better than none.
let listing = { products: null, error: '' };
let latestListingLoad = 0;
let accountLoads = 0;
let accountTried = false;
let cloudAsked = false;

async function loadListing() {
  const thisLoad = ++latestListingLoad;
  const outcome = await getPublicProducts().then(
    (answer) => ({ products: answer.data.products.map(normalizeProduct), error: '' }),
    (error) => ({ products: listing.products, error: errorText(error) }),
  );
  if (thisLoad !== latestListingLoad) return;
  listing = outcome;
  announce('qz:product-catalogue');
}

/** The cached manifest shows at once, but it knows of no new release: once per sign-in the cloud is asked as well. */
async function loadManifest(force) {
  const mustConfirm = !force && !cloudAsked;
  cloudAsked = true;
  await loadPackageManager(force);
  if (mustConfirm && getCatalogState()?.source === 'cache') await loadPackageManager(true);
}

async function loadAccount(force) {
  const signedIn = isAuthenticated();
  accountLoads += 1;
  await (signedIn ? loadManifest(force) : reloadRegistry()).catch((error) => console.warn(errorText(error)));
  accountLoads -= 1;
  accountTried ||= signedIn && isAuthenticated();
  announce('qz:product-catalogue');
}

/** Never rejects: getCatalogue() tells what could not be had. `force` passes over the cached manifest. */
export async function loadCatalogue(force = false) {
  await Promise.all([loadListing(), loadAccount(force)]);
}

/** 'signed-out', 'known', 'loading' or 'failed': whether it can be said which products are the customer's. */
function accountState() {
  if (!isAuthenticated()) return 'signed-out';
  if (getCatalogState()) return 'known';
  return accountLoads > 0 || !accountTried ? 'loading' : 'failed';
}

function listingState() {
  if (listing.products) return 'known';
  return listing.error ? 'failed' : 'loading';
}

// The dashboard names a product by the contract's id, so that one counts too.
const idsOf = (product) => [...productIds(product), canonicalProductId(product.id)].filter(Boolean);

/** A product's own id wins over another's alias. */
function indexByIds(products) {
  const byAlias = products.flatMap((product) => idsOf(product).map((id) => [id, product]));
  return new Map([...byAlias, ...products.map((product) => [idsOf(product)[0], product])]);
}

/** The public catalogue has the better texts and pictures; the manifest fills the gaps. */
function blend(listed, owned) {
  return { ...owned, ...Object.fromEntries(Object.entries(listed).filter(([, value]) => value !== '')) };
}

function entryOf(listed, owned) {
  const ids = [owned, listed].filter(Boolean).flatMap(idsOf);
  const product = listed && owned ? blend(listed, owned) : (listed ?? owned);
  return { key: ids[0], ids, product, owned, record: findInstalledRecord(owned ?? listed) };
}

/** An installed product can be played when no catalogue is to be had. */
function installedProducts() {
  const records = getPackageState()?.products.filter((record) => record.installed) ?? [];
  return records.map(({ id, name, version }) => normalizeProduct({ id, name, version }));
}

function joinEntries(account) {
  const owned = account === 'known' ? getOwnedProducts() : [];
  const ownedById = indexByIds(owned);
  const ownedAs = (product) => ownedById.get(idsOf(product).find((id) => ownedById.has(id)));
  const candidates = [
    ...(listing.products ?? []).map((product) => entryOf(product, ownedAs(product))),
    ...owned.map((product) => entryOf(null, product)),
    ...(account === 'failed' ? installedProducts() : []).map((product) => entryOf(product, null)),
  ];
  const entries = new Map();
  for (const entry of candidates) {
    if (entry.key && !entries.has(entry.key)) entries.set(entry.key, entry);
  }
  return [...entries.values()];
}

/**
 * What the mode 'all' or 'my' shows: its `entries`, its `state` ('loading', 'known' or 'failed'), the `account`'s
 * state, and the text of the `problem` that kept the last load from the cloud. `find` looks beyond the mode.
 */
export function getCatalogue(mode) {
  const account = accountState();
  const all = joinEntries(account);
  const isMine = (entry) => entry.owned || (account === 'failed' && entry.record);
  const manifestProblem = { known: getCatalogState()?.warning, failed: getManifestError() }[account];
  return {
    account,
    state: mode === 'my' ? account : listingState(),
    entries: mode === 'my' ? all.filter(isMine) : all,
    problem: manifestProblem || listing.error,
    find(productId) {
      const id = canonicalProductId(productId);
      return all.find(({ key }) => key === id) ?? all.find(({ ids }) => ids.includes(id));
    },
  };
}

onAnnounced('qz:auth-state', (state) => {
  if (!state?.authenticated) accountTried = cloudAsked = false;
});
