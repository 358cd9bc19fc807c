// The pieces that the product lists and a product's page share. An `item` is a catalogue entry with its `standing`.

import { html } from './html.js';
import { productPicture } from './product-picture.js';
import { formatSize } from './size-format.js';

/** A waiting button is not `disabled`: it would drop the keyboard focus. */
export function actionButton({ label, data, waiting }, { look = 'ghost-btn', key = label } = {}) {
  const attributes = waiting
    ? html`aria-disabled="true"`
    : Object.entries(data).map(([name, value]) => html` data-${name}="${value}"`);
  return html`<button class="${look}" data-key="${key}" ${attributes}>${label}</button>`;
}

/** The main button is one element through all standings: Install, Installing…, Play Now. */
export function standingActions({ standing }) {
  const [main, other] = standing.actions;
  return html`
    <div class="product-actions">
      ${main && actionButton(main, { look: 'primary-btn', key: 'main' })}${other && actionButton(other)}
    </div>`;
}

export function jobProgress({ state, stage, progress, downloadedBytes, totalBytes }) {
  const percent = Math.floor(progress);
  const text =
    downloadedBytes > 0 && state === 'downloading'
      ? `${formatSize(downloadedBytes)} of ${formatSize(totalBytes)}`
      : stage;
  return html`
    <div class="download-progress" role="progressbar" aria-label="Installation" aria-valuenow="${percent}">
      <span style="width: ${percent}%"></span>
    </div>
    <b>${percent}%</b><span class="product-progress-text">${text}</span>`;
}

/** Holds jobProgress(), and is painted anew on its own whenever the job advances. */
export function liveProgress(job) {
  return html`<div class="product-progress" data-key="progress" data-product-progress="${job.id}">${jobProgress(job)}</div>`;
}

/** Progress takes the place of the explanation and is no taller, so nothing moves when it comes or goes. */
export function standingSummary({ standing, job }) {
  return html`
    <div class="product-standing">
      <strong class="product-status ${standing.tone}">${standing.label}</strong>
      ${standing.name === 'installing' ? liveProgress(job) : html`<div class="product-note">${standing.detail}</div>`}
    </div>`;
}

export function productVisual({ product }) {
  return html`<div class="product-visual" aria-hidden="true">${productPicture(product)}</div>`;
}

/** Each fact is [label, value, tone]. */
export function factList(className, facts) {
  const fact = ([label, value, tone]) =>
    html`<div><dt>${label}</dt><dd class="${value ? tone : 'muted'}">${value || '—'}</dd></div>`;
  return html`<dl class="product-facts ${className}">${facts.map(fact)}</dl>`;
}

/** What stands where there is nothing to show. */
export function emptyState({ name, glyph, title, text, action }) {
  return html`
    <article class="products-empty" data-key="${name}" data-products-state="${name}">
      <span class="products-empty-glyph" aria-hidden="true">${glyph}</span>
      <h3>${title}</h3>
      <p>${text}</p>
      ${action && actionButton(action, { look: 'primary-btn' })}
    </article>`;
}

export function accessLabel({ accessType }) {
  return accessType[0] + accessType.slice(1).toLowerCase().replaceAll('_', ' ');
}
