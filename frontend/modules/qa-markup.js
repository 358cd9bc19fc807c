// The pieces that all views of the QA and diagnostics panel are made of.

import { html } from './html.js';
import { notice } from './notice.js';

export const shown = (value) => String(value ?? '—');

/** A message box with a bold first line. Lines that are left out leave no gap. */
export function verdictBox(tone, title, ...lines) {
  return notice(html`<strong>${title}</strong>${lines.filter(Boolean).map((line) => html`<br> ${line}`)}`, { tone });
}

/** `cells` maps each label to its value. */
export function summaryGrid(cells, className = '') {
  const cell = ([label, value]) => html`<div><span>${label}</span> <strong>${shown(value)}</strong></div>`;
  return html`<div class="qa-summary-grid ${className}">${Object.entries(cells).map(cell)}</div>`;
}

export function checkRow({ chip, state = chip.toLowerCase(), title, detail }) {
  return html`
    <div class="qa-check-row">
      <span class="qa-check-state ${state}">${chip}</span>
      <div><strong>${shown(title)}</strong> ${detail && html`<small>${detail}</small>`}</div>
    </div>`;
}

export function countsLine({ passed, warnings, failed }) {
  return `${passed ?? 0} passed · ${warnings ?? 0} warnings · ${failed ?? 0} failed`;
}
