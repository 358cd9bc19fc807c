// The look of a download job. Its progress keeps itself up to date.

import { isFinished, isStoppable, isWorking } from './download-jobs.js';
import { PHASES } from './download-pipeline.js';
import { html } from './html.js';
import { findInstalledRecord } from './package-manager.js';
import { onAnnounced } from './page-events.js';
import { repaint } from './repaint.js';
import { formatSize } from './size-format.js';

const TONES = { installed: 'active', paused: 'warning', cancelled: 'muted', failed: 'danger' };

const isIn = (state) => (job) => job.state === state;
const installedAs = (job) => job.state === 'installed' && findInstalledRecord(job.productId);
const isRunning = (job) => installedAs(job)?.runtimeState === 'running';

// In the order shown. A queued job is taken through its phases one at a time.
const BUTTONS = [
  { action: 'authorize', label: 'Authorize', look: 'primary-btn', when: isIn('queued') },
  { action: 'download', label: 'Download', look: 'primary-btn', when: isIn('authorized') },
  { action: 'verify-integrity', label: 'Verify Integrity', look: 'primary-btn', when: isIn('downloaded') },
  { action: 'install-protected', label: 'Install', look: 'primary-btn', when: isIn('verified') },
  { action: 'resume', label: 'Resume', look: 'primary-btn', when: isIn('paused') },
  {
    action: 'retry',
    label: 'Try Again',
    look: 'primary-btn',
    when: (job) => isFinished(job) && job.state !== 'installed',
  },
  {
    action: 'launcher:launch',
    label: 'Play Now',
    look: 'primary-btn',
    when: (job) => installedAs(job) && !isRunning(job),
  },
  { action: 'launcher:focus', label: 'Show Window', look: 'primary-btn', when: isRunning },
  { action: 'launcher:stop', label: 'Stop', when: isRunning },
  { action: 'launcher:verify', label: 'Verify Installation', when: installedAs },
  { action: 'pause', label: 'Pause', when: isIn('downloading') },
  { action: 'cancel', label: 'Cancel', look: 'ghost-btn danger', when: isStoppable },
  { action: 'remove', label: 'Remove', when: (job) => !isWorking(job) },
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

function jobButtons(job) {
  return BUTTONS.filter(({ when }) => when(job)).map(
    ({ action, label, look = 'ghost-btn' }) => html`
      <button type="button" class="${look} compact-btn" data-key="${action}" data-download-action="${action}"
        data-download-id="${job.id}">${label}</button>`,
  );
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
