// The look of a download job. Its progress keeps itself up to date.

import { isStoppable, isWorking } from './download-jobs.js';
import { PHASES } from './download-pipeline.js';
import { html } from './html.js';
import { onAnnounced } from './page-events.js';
import { actionButton } from './product-parts.js';
import { getRuntime } from './product-runtime.js';
import { jobAction } from './product-standing.js';
import { repaint } from './repaint.js';
import { formatSize } from './size-format.js';

const TONES = { installed: 'active', paused: 'warning', cancelled: 'muted', failed: 'danger' };

// A queued job is taken through its phases one at a time.
const NEXT_STEPS = {
  queued: ['Authorize', 'authorize'],
  authorized: ['Download', 'download'],
  downloaded: ['Verify Integrity', 'verify-integrity'],
  verified: ['Install', 'install-protected'],
  installed: ['Play Now', 'launcher:launch'],
  paused: ['Resume', 'resume'],
  cancelled: ['Try Again', 'retry'],
  failed: ['Try Again', 'retry'],
};

const isInstalled = (job) => job.state === 'installed';
const isRunning = (job) => isInstalled(job) && getRuntime(job.productId).running;

const OTHER_BUTTONS = [
  { label: 'Stop', action: 'launcher:stop', when: isRunning },
  { label: 'Verify Installation', action: 'launcher:verify', when: isInstalled },
  { label: 'Pause', action: 'pause', when: (job) => job.state === 'downloading' },
  { label: 'Cancel', action: 'cancel', when: isStoppable },
  { label: 'Remove', action: 'remove', when: (job) => !isWorking(job) },
];

function phaseLook(job, phase, index) {
  if (index < job.phasesDone) return 'done';
  if (job.failedPhase === phase.name) return 'error';
  return index === job.phasesDone && isWorking(job) ? 'current' : '';
}

function jobProgress(job) {
  const percent = Math.floor(job.progress);
  return html`
    <div class="m2-current-stage">
      <div><strong>${job.stage}</strong> ${job.detail}</div>
      <span class="download-percent">${percent}%</span>
    </div>
    <div class="download-progress" role="progressbar" aria-label="${job.productName}" aria-valuenow="${percent}">
      <span style="width: ${percent}%"></span>
    </div>
    <div class="download-job-foot">
      <ol class="m2-pipeline">${PHASES.map((phase, index) => html`<li class="${phaseLook(job, phase, index)}">${phase.name}</li>`)}</ol>
      <span class="download-bytes">${job.downloadedBytes ? formatSize(job.downloadedBytes) : '0 B'} of ${formatSize(job.totalBytes)}</span>
    </div>`;
}

function jobError({ message, code, technicalError }) {
  return html`
    <div class="download-error" role="alert" data-key="error">
      <strong>${message}</strong>
      <small>${code} · ${technicalError}</small>
    </div>`;
}

function nextStep(job) {
  if (isWorking(job)) return { label: 'Working…', waiting: true };
  return isRunning(job) ? jobAction('Show Window', 'launcher:focus', job) : jobAction(...NEXT_STEPS[job.state], job);
}

function jobButtons(job) {
  const others = OTHER_BUTTONS.filter(({ when }) => when(job)).map(({ label, action }) =>
    jobAction(label, action, job),
  );
  return [
    actionButton(nextStep(job), { look: 'primary-btn compact-btn', key: 'next' }),
    others.map((action) => actionButton(action, { look: 'ghost-btn compact-btn' })),
  ];
}

export function jobCard(job) {
  return html`
    <article class="card download-job" data-key="${job.id}" data-job-state="${job.state}">
      <header>
        <div>
          <h3>${job.productName}</h3>
          <p>Version ${job.version} · r${job.revision} · ${job.packageId}</p>
        </div>
        <span class="badge ${TONES[job.state]}">${job.state.toUpperCase()}</span>
      </header>
      <div id="progress-of-${job.id}">${jobProgress(job)}</div>
      ${job.error && jobError(job.error)}
      <div class="actions">${jobButtons(job)}</div>
    </article>`;
}

onAnnounced('qz:download-progress', (job) =>
  repaint(document.getElementById(`progress-of-${job.id}`), jobProgress(job)),
);
