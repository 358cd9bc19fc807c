// The download jobs, kept in browser storage. A job that came, went or changed its state is announced as
// `qz:download-state`; one that only advanced as `qz:download-progress`, many times a second.
//
// A job is { id, productId, productName, packageId, revision, version, state, stage, detail, progress (0 to 100, of
// the whole job), phasesDone, downloadedBytes, totalBytes, sha256, localPath, failedPhase, error (see
// error-recovery.js) }. It never holds the download token.

import { readStoredJson, writeStoredJson } from './browser-storage.js';
import { findInstalledRecord, getPackageState } from './package-manager.js';
import { announce, onAnnounced } from './page-events.js';
import { canonicalProductId } from './product-identity.js';

const STORAGE_KEY = 'qz-download-jobs-v1';
const FINISHED_JOBS_KEPT = 50;

const WORKING_STATES = ['authorizing', 'downloading', 'verifying', 'installing'];
// The back end names the last stages of an installation 'finalizing'.
const INSTALLATION_STATES = ['installing', 'finalizing'];
const FINISHED_STATES = ['installed', 'cancelled', 'failed'];

/** What a job says of itself on entering a state. The back end words the stages of an installation. */
const STAGES = {
  queued: ['Queued', 'Waiting to be authorized.'],
  authorizing: ['Authorizing', 'Asking Velmora Cloud for a secure download…'],
  authorized: ['Authorized', 'The download may start.'],
  downloading: ['Downloading', 'Receiving the protected package…'],
  downloaded: ['Downloaded', 'The package has not been verified yet.'],
  verifying: ['Verifying', 'Checking the size and SHA-256 of the package…'],
  verified: ['Verified', 'The package is ready to be installed.'],
  installing: ['Installing', 'Installing the protected package…'],
  installed: ['Ready to Play', 'The installation is complete.'],
  paused: ['Paused', 'Resuming starts the download again.'],
  cancelled: ['Cancelled', 'Nothing was changed on this computer.'],
  failed: ['Failed', 'The release was not installed.'],
};

export const isWorking = (job) => WORKING_STATES.includes(job.state);
export const isFinished = (job) => FINISHED_STATES.includes(job.state);
export const isStoppable = (job) => !isFinished(job) && job.state !== 'installing';

function inState(state) {
  const [stage, detail] = STAGES[state];
  return { state, stage, detail };
}

function isIntact(job) {
  const texts = [job?.id, job?.productId, job?.packageId];
  const known = Object.hasOwn(STAGES, job?.state) || INSTALLATION_STATES.includes(job?.state);
  return texts.every((text) => typeof text === 'string') && known && job.progress >= 0;
}

// Restored jobs whose installation had begun. Closing the window waits for an installation, so it may have finished.
let unsettled = [];

function restoreJobs() {
  const stored = readStoredJson(STORAGE_KEY);
  const intact = Array.isArray(stored) ? stored.filter(isIntact) : [];
  // Whatever was under way ended with the last run of the program.
  return intact.map((job) => {
    const installing = INSTALLATION_STATES.includes(job.state);
    if (!installing && !isWorking(job)) return job;
    const restored = { ...job, ...inState('paused') };
    if (installing) unsettled.push(restored);
    return restored;
  });
}

/** The first registry read tells which of them the registry holds installed at their package and revision. */
function settleInstallations() {
  const settling = unsettled;
  unsettled = [];
  for (const job of settling) {
    const record = findInstalledRecord(job.productId);
    const finished = record?.packageId === job.packageId && record.revision === job.revision;
    if (finished && job.state === 'paused') setJobState(job, 'installed', { phasesDone: 4, progress: 100 });
  }
}

let jobs = restoreJobs();
let jobsAdded = 0;

function commit(job) {
  writeStoredJson(STORAGE_KEY, jobs);
  announce('qz:download-state', job);
}

/** Newest first. */
export function getJobs() {
  return jobs;
}

export function findJob(id) {
  return jobs.find((job) => job.id === id);
}

/** The job of a canonical product, if it has one. It never has two. */
export function findProductJob(product) {
  const id = canonicalProductId(product.raw.id);
  return jobs.find((job) => canonicalProductId(job.productId) === id);
}

/** The new job takes the place of the product's earlier one. */
export function addJob(product, release) {
  const job = {
    id: `download-${Date.now()}-${++jobsAdded}`,
    productId: product.raw.id,
    productName: product.name,
    packageId: release.packageId,
    revision: release.revision,
    version: release.version,
    ...inState('queued'),
    phasesDone: 0,
    progress: 0,
    downloadedBytes: 0,
    totalBytes: release.packageSize,
  };
  const dropped = [findProductJob(product), ...jobs.filter(isFinished).slice(FINISHED_JOBS_KEPT)];
  jobs = [job, ...jobs.filter((other) => !dropped.includes(other))];
  commit(job);
  return job;
}

export function setJobState(job, state, changes = {}) {
  Object.assign(job, inState(state), { error: null, failedPhase: '' }, changes);
  commit(job);
}

export function advanceJob(job, changes) {
  Object.assign(job, changes);
  announce('qz:download-progress', job);
}

export function removeJobs(isUnwanted) {
  jobs = jobs.filter((job) => !isUnwanted(job));
  commit(null);
}

if (getPackageState()) settleInstallations();
onAnnounced('qz:package-state', settleInstallations);
