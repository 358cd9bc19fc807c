// Takes a job through its four phases: authorization, download, verification, installation.

import { forgetRefusedSession } from './auth-state.js';
import { listen } from './bridge.js';
import { advanceJob, findJob, getJobs, isStoppable, isWorking, setJobState } from './download-jobs.js';
import { classifyError } from './error-recovery.js';
import * as api from './package-api.js';
import { loadPackageManager } from './package-manager.js';
import { announce } from './page-events.js';

const AUTHORIZATION_TIMEOUT_MS = 25_000;
const CANCEL_RETRY_MS = 50;

// Where each phase begins on the bar of the whole job. The back end reports the installation from 82 onwards.
const DOWNLOAD_STARTS_AT = 5;
const VERIFICATION_STARTS_AT = 75;
const INSTALLATION_STARTS_AT = 80;

// A grant holds the download token, so it stays out of the job and of browser storage.
const grants = new WeakMap();

// Of each job under way: `stop`, whose reason is the state to stop in, and the promise `ended`.
const runs = new WeakMap();

function withinTimeLimit(authorization, signal) {
  let timer;
  return new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error('Secure download authorization timed out.')), AUTHORIZATION_TIMEOUT_MS);
    signal.addEventListener('abort', reject);
    authorization.then(resolve, reject);
  }).finally(() => clearTimeout(timer));
}

async function authorize(job, signal) {
  setJobState(job, 'authorizing', { phasesDone: 0, progress: 0, downloadedBytes: 0, localPath: '' });
  const grant = await withinTimeLimit(api.createDownloadSession(job), signal);
  grants.set(job, grant);
  // A package is made for one computer, so only the grant knows its size and digest.
  const { size, sha256 } = grant;
  setJobState(job, 'authorized', { phasesDone: 1, progress: DOWNLOAD_STARTS_AT, totalBytes: size, sha256 });
}

async function download(job) {
  const grant = grants.get(job);
  grants.delete(job);
  setJobState(job, 'downloading');
  const { localPath, bytesWritten } = await api.downloadPackage(job.id, grant);
  const size = { downloadedBytes: bytesWritten, totalBytes: bytesWritten };
  setJobState(job, 'downloaded', { phasesDone: 2, progress: VERIFICATION_STARTS_AT, localPath, ...size });
}

async function verify(job) {
  setJobState(job, 'verifying');
  await api.verifyPackageIntegrity(job);
  setJobState(job, 'verified', { phasesDone: 3, progress: INSTALLATION_STARTS_AT });
}

async function install(job) {
  setJobState(job, 'installing');
  const result = await api.installProtectedPackage(job);
  // Also reconciles the new record with the manifest. The product is installed even if this fails.
  await loadPackageManager().catch((error) => console.warn('Product registry reload failed', error));
  setJobState(job, 'installed', { phasesDone: 4, progress: 100 });
  announce('qz:protected-product-installed', result);
}

export const PHASES = [
  { name: 'authorization', run: authorize, follows: 'queued' },
  { name: 'download', run: download, follows: 'authorized' },
  { name: 'verification', run: verify, follows: 'downloaded' },
  { name: 'installation', run: install, follows: 'verified' },
];

/** The index of the phase that the job needs next. Without a grant, or after a stop or failure, it starts over. */
function nextPhase(job) {
  if (job.state === 'authorized' && !grants.has(job)) return 0;
  return Math.max(
    0,
    PHASES.findIndex(({ follows }) => follows === job.state),
  );
}

function onDownloadProgress({ payload: { jobId, downloadedBytes, totalBytes, progress } }) {
  const job = findJob(jobId);
  if (job?.state !== 'downloading') return;
  const share = ((VERIFICATION_STARTS_AT - DOWNLOAD_STARTS_AT) * progress) / 100;
  advanceJob(job, { downloadedBytes, totalBytes, progress: DOWNLOAD_STARTS_AT + share });
}

function onInstallProgress({ payload: { packageId, revision, stage, detail, overallProgress } }) {
  const isMeant = (job) => job.state === 'installing' && job.packageId === packageId && job.revision === revision;
  const job = getJobs().find(isMeant);
  if (job) advanceJob(job, { stage, detail, progress: overallProgress });
}

let listening = null;

function listenForProgress() {
  listening ??= Promise.allSettled([
    listen('qz-download-progress', onDownloadProgress),
    listen('qz-install-progress', onInstallProgress),
  ]);
  return listening;
}

/** Takes what the job downloaded out of the cache. The cancel command does so once no download of the job runs. */
export function discardPackage(job) {
  return api.cancelPackageDownload(job.id).catch(() => {});
}

/** Ends the job in a state from which it can only start over, so whatever it downloaded is of no more use. */
async function endWithoutPackage(job, state, changes) {
  await discardPackage(job);
  setJobState(job, state, changes);
}

async function fail(job, phase, cause) {
  const error = classifyError(cause);
  await api.recordDownloadFailure(job, phase.name, error).catch(() => {});
  await endWithoutPackage(job, 'failed', { error, failedPhase: phase.name });
  // The remedy of such a failure is a new sign-in, which the page offers only once it knows the old one is gone. Only
  // the authorization presents the sign-in: a refused download token says nothing of it.
  if (phase.name === 'authorization' && error.category === 'authentication') await forgetRefusedSession();
}

async function runPhases(job, phases, signal) {
  listenForProgress();
  for (const phase of phases) {
    try {
      await phase.run(job, signal);
    } catch (error) {
      if (!signal.aborted) return fail(job, phase, error);
    }
    if (signal.aborted) return endWithoutPackage(job, signal.reason);
  }
}

/** Runs the job from where it stands to the end of the named phase. It never rejects: the job tells the outcome. */
export async function runJob(job, lastPhase = 'installation') {
  if (isWorking(job)) return runs.get(job).ended;
  const phases = PHASES.slice(nextPhase(job), PHASES.findIndex(({ name }) => name === lastPhase) + 1);
  const stop = new AbortController();
  const ended = runPhases(job, phases, stop.signal);
  runs.set(job, { stop, ended });
  return ended;
}

async function cancelTransfer(job) {
  // A cancel can overtake the download command, and then finds no job to stop.
  while (job.state === 'downloading' && !(await api.cancelPackageDownload(job.id))) {
    await new Promise((resolve) => setTimeout(resolve, CANCEL_RETRY_MS));
  }
}

/** Stops the job and leaves it 'paused' or 'cancelled'. An installation that has begun is left to finish. */
export async function stopJob(job, state) {
  if (!isStoppable(job)) return;
  if (!isWorking(job)) return endWithoutPackage(job, state);
  const { stop, ended } = runs.get(job);
  stop.abort(state);
  await cancelTransfer(job);
  await ended;
}
