// The Downloads page: the download jobs above every release that the customer owns.

import { performDownloadAction } from './download-actions.js';
import { jobCard } from './download-job-view.js';
import { getJobs, isFinished, isWorking } from './download-jobs.js';
import { emptyState, liveBody, refreshButton, showCatalogSummary, showMessage } from './download-page.js';
import { html } from './html.js';
import { getOwnedProducts } from './package-manager.js';
import { productSection, releaseTable } from './release-views.js';
import { sectionHead } from './section-head.js';

export { loadDownloadCatalog } from './download-page.js';
export { toggleReleaseInfo } from './release-views.js';

const FIGURES = {
  Active: isWorking,
  Waiting: (job) => !isWorking(job) && !isFinished(job),
  Installed: (job) => job.state === 'installed',
  Failed: (job) => job.state === 'failed',
};

function figures(jobs) {
  const figure = ([label, counts]) =>
    html`<div class="card"><span>${label}</span><strong>${jobs.filter(counts).length}</strong></div>`;
  return html`<div class="download-figures">${Object.entries(FIGURES).map(figure)}</div>`;
}

function jobList(jobs) {
  return html`
    <div class="download-heading">
      <h3>Jobs</h3>
      <button type="button" class="ghost-btn compact-btn" data-download-action="open-downloads-folder">Open Downloads Folder</button>
      ${jobs.some(isFinished) && html`<button type="button" class="ghost-btn compact-btn" data-download-action="clear-finished">Clear Finished</button>`}
    </div>
    ${jobs.length ? jobs.map(jobCard) : emptyState('⇩', 'No downloads yet', 'Install a release, and its progress appears here.')}`;
}

const renderBody = liveBody('download-manager-body', () => {
  const products = getOwnedProducts().filter(({ releases }) => releases.length);
  return [
    figures(getJobs()),
    jobList(getJobs()),
    products.map((product) => productSection(product, releaseTable(product))),
  ];
});

export function renderDownloadManager() {
  const head = sectionHead({
    caption: 'DOWNLOAD MANAGER',
    title: 'Downloads',
    text: 'Every release is authorized, downloaded, verified and only then installed.',
    action: refreshButton('Refresh Catalog'),
  });
  return html`${head}${renderBody()}`;
}

/** Performs the action of a `data-download-action` control, and rejects with what to tell the customer. */
export async function handleDownloadAction(action, jobId, context) {
  if (action === 'refresh-catalog') showMessage('Loading your releases…');
  else showCatalogSummary();

  const result = await performDownloadAction(action, jobId, context);
  if (action === 'refresh-catalog') showCatalogSummary();
  if (action === 'launcher:verify') showMessage(result.status, result.accepted ? 'success' : 'error');
  return result;
}
