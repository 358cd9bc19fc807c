// The cells of an `installation-grid`, which the installation and the update panel both show.

import { html } from './html.js';

const DATE_TIME = {
  year: 'numeric',
  month: 'short',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
};

/** A time stamp of the back end in the user's locale. Any other text comes back as it is. */
export function localDate(value) {
  const text = String(value ?? '').trim();
  const date = new Date(/^unix:(\d+)$/i.exec(text)?.[1] * 1000);
  return Number.isNaN(date.getTime()) ? text || 'Never' : date.toLocaleString(undefined, DATE_TIME);
}

export function fact(label, value, className = '') {
  return html`<div class="${className}"><span>${label}</span><strong>${value ?? '—'}</strong></div>`;
}
