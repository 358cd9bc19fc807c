// Keeps what is installed (the registry) and what the customer owns (the manifest) for the pages that show them.
// Changes are announced as `qz:package-state` and `qz:manifest-state`.

import { errorText } from './bridge.js';
import { DEFAULT_MANIFEST_URL, loadCloudProductManifest } from './cloud-manifest.js';
import { getProductPackages, verifyInstalledProduct } from './package-api.js';
import { announce, onAnnounced } from './page-events.js';
import { buildContractReport, normalizeCatalogState } from './product-data-contract.js';
import { canonicalProductId, productIds } from './product-identity.js';

let packageState = null;
let installedById = new Map();
let catalogState = null;
let manifestError = '';
let latestManifestLoad = 0;

/** The registry as last read, or null. */
export function getPackageState() {
  return packageState;
}

/** The last manifest answer, `{ source, cachedAt, warning, manifest }`, in the contract's canonical form, or null. */
export function getCatalogState() {
  return catalogState;
}

/** Why the last manifest load failed; empty when it did not. */
export function getManifestError() {
  return manifestError;
}

export function getOwnedProducts() {
  return catalogState?.manifest.products ?? [];
}

/** The registry record of a canonical product or of a product id, if it is installed. */
export function findInstalledRecord(product) {
  const ids = typeof product === 'string' ? [canonicalProductId(product)] : productIds(product);
  return ids.map((id) => installedById.get(id)).find(Boolean);
}

export function isLiveDalvoryInstalled() {
  return installedById.has('live-dalvory');
}

export async function reloadRegistry() {
  packageState = await getProductPackages();
  const installed = packageState.products.filter((record) => record.installed);
  // Reversed, so that of two records for one product the first counts, as in the back end.
  installedById = new Map(installed.reverse().map((record) => [canonicalProductId(record.id), record]));
  announce('qz:package-state', packageState);
  return packageState;
}

function adoptManifest(answer, error = '') {
  catalogState = normalizeCatalogState(answer);
  manifestError = error;
  const report = buildContractReport(catalogState);
  if (!report.valid) console.warn('The product catalogue breaks the data contract.', report);
  announce('qz:manifest-state', catalogState);
}

async function reloadManifest(force) {
  const thisLoad = ++latestManifestLoad;
  try {
    const answer = await loadCloudProductManifest(DEFAULT_MANIFEST_URL, Boolean(force));
    if (thisLoad === latestManifestLoad) adoptManifest(answer);
  } catch (error) {
    if (thisLoad === latestManifestLoad) adoptManifest(null, errorText(error));
    throw error;
  }
}

/** Loads both. `force` asks the cloud even when a manifest is cached. Rejects only when neither could be had. */
export async function loadPackageManager(force = false) {
  const [registry, manifest] = await Promise.allSettled([reloadRegistry(), reloadManifest(force)]);
  if (registry.status === 'rejected' && manifest.status === 'rejected') throw manifest.reason;
  // Loading the manifest has reconciled the registry.
  if (manifest.status === 'fulfilled') await reloadRegistry().catch(() => {});
  return { packageState, catalogState };
}

/** Checks an installed product's files and gives the report. The registry records the verdict. */
export async function verifyInstallation(productId) {
  try {
    return await verifyInstalledProduct(productId);
  } finally {
    await reloadRegistry();
  }
}

// The next customer must not be shown this one's products, not even by an answer that is still on its way.
onAnnounced('qz:auth-state', (state) => {
  if (state?.authenticated) return;
  latestManifestLoad += 1;
  adoptManifest(null);
});
