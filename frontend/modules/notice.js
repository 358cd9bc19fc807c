// The page's one form of feedback: a line of text in place. Its tone is 'success', 'warning', 'error' or none.

import { html } from './html.js';

function classesFor(tone) {
  return tone ? `package-message ${tone}` : 'package-message';
}

export function notice(text, { tone = '', id = '' } = {}) {
  return html`<div ${id && html`id="${id}"`} class="${classesFor(tone)}" role="status">${text}</div>`;
}

/** Rewrites the notice with that id, and answers whether it is on screen. */
export function showNotice(id, text, tone = '') {
  const element = document.getElementById(id);
  if (!element) return false;
  element.className = classesFor(tone);
  element.textContent = text;
  return true;
}
