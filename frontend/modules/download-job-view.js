// The look of a download job. Its progress keeps itself up to date on whichever page shows it.

import { isFinished, isStoppable, isWorking } from './download-jobs.js';
import { PHASES } from './download-pipeline.js';
import { html } from './html.js';
import { findInstalledRecord } from './package-manager.js';
import { onAnnounced } from './page-events.js';
import { formatSize } from './size-format.js';
import { isCustomerView } from './view-mode.js';

const TONES = { installed: 'active', paused: 'warning', cancelled: 'muted', failed: 'danger' };

const isIn = (state) => (job) => job.state === state;
const installedAs = (job) => job.state === 'installed' && findInstalledRecord(job.productId);
const isRunning = (job) => installedAs(job)?.runtimeState === 'running';

// In the order shown. The developer view can also take a job through its phases one at a time.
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

const percentOf = (job) => Math.floor(job.progress);

const PROGRESS_TEXTS = {
  stage: (job) => job.stage,
  detail: (job) => job.detail,
  percent: (job) => `${percentOf(job)}%`,
  bytes: (job) => `${job.downloadedBytes ? formatSize(job.downloadedBytes) : '0 B'} of ${formatSize(job.totalBytes)}`,
};

function phaseLook(job, phase, index) {
  if (index < job.phasesDone) return 'done';
  if (job.failedPhase === phase.name) return 'error';
  return index === job.phasesDone && isWorking(job) ? 'current' : '';
}

/** The job's stage, bar and phases. */
export function jobProgress(job) {
  const text = (name, className = '') =>
    html`<span class="${className}" data-job-text="${name}">${PROGRESS_TEXTS[name](job)}</span>`;
  return html`
    <div class="download-job-progress" data-job-progress="${job.id}">
      <div class="m2-current-stage">
        <div><strong>${text('stage')}</strong> ${text('detail')}</div>
        ${text('percent', 'download-percent')}
      </div>
      <div class="download-progress" role="progressbar" aria-label="${job.productName}" aria-valuenow="${percentOf(job)}">
        <span style="width: ${percentOf(job)}%"></span>
      </div>
      <div class="download-job-foot">
        <ol class="m2-pipeline">${PHASES.map((phase, index) => html`<li class="${phaseLook(job, phase, index)}">${phase.name}</li>`)}</ol>
        ${text('bytes')}
      </div>
    </div>`;
}

/** What went wrong and what to do about it; nothing for a job that has not failed. */
export function jobError({ error }) {
  if (!error) return null;
  return html`
    <div class="download-error" role="alert">
      <strong>${error.message}</strong>
      <small>${error.code}${!isCustomerView() && ` · ${error.technicalError}`}</small>
    </div>`;
}

export function jobButtons(job) {
  return BUTTONS.filter(({ when }) => when(job)).map(
    ({ action, label, look = 'ghost-btn' }) => html`
      <button type="button" class="${look} compact-btn" data-download-action="${action}" data-download-id="${job.id}">${label}</button>`,
  );
}

export function jobCard(job) {
  return html`
    <article class="card download-job" data-job-state="${job.state}" data-focus-group="${job.id}" tabindex="-1">
      <header>
        <div>
          <h3>${job.productName}</h3>
          <p>Version ${job.version} · r${job.revision}${!isCustomerView() && ` · ${job.packageId}`}</p>
        </div>
        <span class="badge ${TONES[job.state]}">${job.state.toUpperCase()}</span>
      </header>
      ${jobProgress(job)}
      ${jobError(job)}
      <div class="actions">${jobButtons(job)}</div>
    </article>`;
}

// In place: repainting twenty times a second would swallow the click on Cancel.
onAnnounced('qz:download-progress', (job) => {
  for (const view of document.querySelectorAll(`[data-job-progress="${CSS.escape(job.id)}"]`)) {
    for (const text of view.querySelectorAll('[data-job-text]'))
      text.textContent = PROGRESS_TEXTS[text.dataset.jobText](job);
    const bar = view.querySelector('.download-progress');
    bar.setAttribute('aria-valuenow', percentOf(job));
    bar.firstElementChild.style.width = `${job.progress}%`;
  }
});
