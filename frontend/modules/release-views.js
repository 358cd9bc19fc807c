// The releases of a product, as a table and as cards.

import { formatEnglishDate } from './date-format.js';
import { findProductJob } from './download-jobs.js';
import { html } from './html.js';
import { findInstalledRecord } from './package-manager.js';
import { productPicture } from './product-picture.js';
import { releaseMove } from './release-decision.js';
import { formatSize } from './size-format.js';

const MOVES = {
  install: { label: 'Install', status: 'Available', tone: '' },
  update: { label: 'Update', status: 'Newer', tone: 'warning' },
  rollback: { label: 'Roll Back', status: 'Older', tone: '' },
  reinstall: { label: 'Reinstall', status: 'Installed', tone: 'active' },
  repair: { label: 'Repair', status: 'Repair required', tone: 'danger' },
};

const openInfoKeys = new Set();

function moveTo(product, release) {
  const record = findInstalledRecord(product);
  const move = releaseMove(record, release);
  return MOVES[move === 'reinstall' && !record.verified ? 'repair' : move];
}

// The job's own card may be far up the page.
function jobStatus(product, release) {
  const job = findProductJob(product);
  if (job?.packageId !== release.packageId || ['installed', 'cancelled'].includes(job.state)) return null;
  return { status: job.stage, tone: job.error ? 'danger' : 'warning' };
}

function releaseStatus(product, release) {
  const { status, tone } = jobStatus(product, release) ?? moveTo(product, release);
  return html`<span class="cx-release-status ${tone}">${status}</span>`;
}

function releaseButtons(product, release) {
  const button = (action, label, look) => html`
    <button type="button" class="${look} compact-btn" data-download-action="${action}" data-product-id="${product.id}"
      data-package-id="${release.packageId}" aria-label="${label} ${product.name} ${release.version}">${label}</button>`;
  const move = moveTo(product, release);
  const isAdvised = move === MOVES.repair || (release.recommended && move !== MOVES.reinstall);
  return html`
    <div class="cx-release-actions">
      ${button('customer-download', move.label, isAdvised ? 'primary-btn' : 'ghost-btn')}
      ${button('queue-release', 'Queue', 'ghost-btn')}
    </div>`;
}

function releaseBadges({ channel, recommended }) {
  return html`
    <div class="badges">
      <span class="badge ${channel === 'STABLE' ? '' : 'warning'}">${channel}</span>
      ${recommended && html`<span class="badge active">RECOMMENDED</span>`}
    </div>`;
}

function releaseInfo(product, release) {
  const key = `${product.id}:${release.packageId}`;
  const isOpen = openInfoKeys.has(key);
  return html`
    <div class="cx-release-info ${isOpen && 'is-open'}">
      <button type="button" class="cx-release-info-toggle" data-release-info-toggle="${key}" aria-expanded="${isOpen}">
        <span class="cx-info-badge">Info</span>
        <span class="cx-release-summary">${release.shortDescription || release.title}</span>
        <span class="cx-release-chevron" aria-hidden="true">▾</span>
      </button>
      <dl class="cx-release-info-panel">
        <div><dt>Release notes</dt><dd>${release.releaseNotes || 'This release has no notes.'}</dd></div>
        <div><dt>SHA-256</dt><dd class="download-hash">${release.sha256}</dd></div>
      </dl>
    </div>`;
}

/** Opens or closes a release's information on whichever page shows it, and answers whether it is now open. */
export function toggleReleaseInfo(key) {
  const isOpen = !openInfoKeys.delete(key);
  if (isOpen) openInfoKeys.add(key);
  for (const toggle of document.querySelectorAll(`[data-release-info-toggle="${CSS.escape(key)}"]`)) {
    toggle.setAttribute('aria-expanded', isOpen);
    toggle.parentElement.classList.toggle('is-open', isOpen);
  }
  return isOpen;
}

const COLUMNS = {
  Version: (product, release) => html`<strong>${release.version}</strong><small>r${release.revision}</small>`,
  Action: releaseButtons,
  Status: releaseStatus,
  Channel: (product, release) => releaseBadges(release),
  Published: (product, release) =>
    html`${formatEnglishDate(release.publishedAt)}<small>${formatSize(release.packageSize)}</small>`,
  Details: releaseInfo,
};

export function releaseTable(product) {
  const cells = (release) =>
    Object.entries(COLUMNS).map(
      ([label, cell]) => html`<td data-label="${label}"><div>${cell(product, release)}</div></td>`,
    );
  return html`
    <div class="cx-release-table-wrap">
      <table class="cx-release-table">
        <thead><tr>${Object.keys(COLUMNS).map((label) => html`<th scope="col">${label}</th>`)}</tr></thead>
        <tbody>${product.releases.map((release) => html`<tr data-key="${release.packageId}">${cells(release)}</tr>`)}</tbody>
      </table>
    </div>`;
}

function releaseCard(product, release) {
  return html`
    <article class="card download-release" data-key="${release.packageId}">
      <header>
        <div>
          <h4>${release.version}</h4>
          <p>r${release.revision} · ${formatEnglishDate(release.publishedAt)} · ${formatSize(release.packageSize)}</p>
        </div>
        ${releaseStatus(product, release)}
      </header>
      ${releaseBadges(release)}
      ${releaseInfo(product, release)}
      ${releaseButtons(product, release)}
    </article>`;
}

export function releaseCards(product, releases) {
  return html`<div class="download-release-grid">${releases.map((release) => releaseCard(product, release))}</div>`;
}

/** A product's icon, name and installed version above `content`. */
export function productSection(product, content) {
  const record = findInstalledRecord(product);
  return html`
    <section class="download-product" data-key="${product.id}">
      <header>
        <div class="cx-product-icon">${productPicture(product)}</div>
        <div>
          <h3>${product.name}</h3>
          <p>${record ? `Version ${record.version} is installed.` : 'Not installed.'}</p>
        </div>
      </header>
      ${content}
    </section>`;
}
