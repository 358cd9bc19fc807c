import { html } from './html.js';
import { PLATFORM_VERSION } from './platform-config.js';

/** The head of a page. Its caption ends with the version; `action` is the markup of a button beside it. */
export function sectionHead({ caption, title, text, action, className = '' }) {
  return html`
    <section class="section-head ${className}">
      <div>
        ${caption && html`<div class="eyebrow">${caption} · v${PLATFORM_VERSION}</div>`}
        <h2>${title}</h2>
        <p>${text}</p>
      </div>
      ${action}
    </section>`;
}
