// What a customer or a developer can do with releases and download jobs.

import { invoke } from './bridge.js';
import { addJob, findJob, findProductJob, isFinished, isWorking, removeJobs } from './download-jobs.js';
import { discardPackage, runJob, stopJob } from './download-pipeline.js';
import { findInstalledRecord, getOwnedProducts, loadPackageManager } from './package-manager.js';
import { canonicalProductId, productIds } from './product-identity.js';
import { focusProduct, launchProduct, stopProduct, verifyProduct } from './product-runtime.js';
import { preferredRelease, releaseMove } from './release-decision.js';

function findProduct(productId) {
  const id = canonicalProductId(productId);
  const products = getOwnedProducts();
  return (
    products.find((product) => product.id === productId) ?? products.find((product) => productIds(product).includes(id))
  );
}

function confirmRollback(product, record, release) {
  return window.confirm(
    `${product.name} ${record.version} is installed. Replace it with the older version ${release.version}?`,
  );
}

/** The job for that release, or for the preferred one. Null when the customer would rather keep the newer version. */
function queueRelease({ productId, packageId }) {
  const product = findProduct(productId);
  const record = product && findInstalledRecord(product);
  const release = packageId
    ? product?.releases.find((candidate) => candidate.packageId === packageId)
    : product && preferredRelease(product, record);
  if (!release) throw new Error('This release is not among your products. Refresh the products and try again.');

  const earlier = findProductJob(product);
  if (earlier && isWorking(earlier)) {
    if (earlier.packageId === release.packageId) return earlier;
    throw new Error(`Another release of ${product.name} is being installed. Wait for it or cancel it first.`);
  }
  if (releaseMove(record, release) === 'rollback' && !confirmRollback(product, record, release)) return null;
  const job = addJob(product, release);
  // Nothing can use what the replaced job left in the cache. Not waited for, so that the new job starts at once.
  if (earlier && !isFinished(earlier)) discardPackage(earlier);
  return job;
}

/**
 * Installs a release, or the preferred one when `packageId` is empty. Resolves to the job once that is installed,
 * failed, paused or cancelled, and to null when a move to an older version was declined.
 */
export async function installRelease(productId, packageId = '') {
  const job = queueRelease({ productId, packageId });
  if (job) await runJob(job);
  return job;
}

function throwIfFailed(job) {
  if (job?.state === 'failed') throw new Error(job.error.message);
}

function runUntil(lastPhase) {
  return async (job) => {
    await runJob(job, lastPhase);
    throwIfFailed(job);
  };
}

async function removeJob(job) {
  await stopJob(job, 'cancelled');
  removeJobs((other) => other === job && !isWorking(job));
}

const JOB_ACTIONS = {
  authorize: runUntil('authorization'),
  download: runUntil('download'),
  'verify-integrity': runUntil('verification'),
  'install-protected': runUntil('installation'),
  resume: runUntil('installation'),
  retry: runUntil('installation'),
  pause: (job) => stopJob(job, 'paused'),
  cancel: (job) => stopJob(job, 'cancelled'),
  remove: removeJob,
};

const GENERAL_ACTIONS = {
  'customer-download': async ({ productId, packageId }) => throwIfFailed(await installRelease(productId, packageId)),
  'queue-release': queueRelease,
  'refresh-catalog': () => loadPackageManager(true),
  'open-downloads-folder': () => invoke('open_downloads_folder'),
  'clear-finished': () => removeJobs(isFinished),
  'launcher:launch': ({ productId }) => launchProduct(productId),
  'launcher:focus': ({ productId }) => focusProduct(productId),
  'launcher:stop': ({ productId }) => stopProduct(productId),
  'launcher:verify': ({ productId }) => verifyProduct(productId),
};

/** Performs the action that a `data-download-action` control names. */
export async function performDownloadAction(action, jobId, context = {}) {
  const job = findJob(jobId);
  if (Object.hasOwn(GENERAL_ACTIONS, action)) {
    return GENERAL_ACTIONS[action]({ ...context, productId: context.productId || job?.productId });
  }
  if (!Object.hasOwn(JOB_ACTIONS, action)) throw new Error(`Unknown download action: ${action}`);
  if (!job) throw new Error('Download job not found.');
  return JOB_ACTIONS[action](job);
}
