// The getting-started guide. Which answers are open lives only in its markup.

import { AREAS, DEVICES, QUESTIONS, STEPS } from './help-content.js';
import { html } from './html.js';
import { sectionHead } from './section-head.js';

const BANNER = html`
  <section class="help-hero card">
    <div>
      <div class="eyebrow">START HERE</div>
      <h1>One secure Windows Platform for all your Velmora products.</h1>
      <p>Browse available products, connect your website account, access subscriptions, receive verified updates and launch protected products from one desktop application.</p>
      <div class="help-hero-actions">
        <button class="primary-btn" data-route="cloud">Cloud Sign In</button>
        <button class="ghost-btn" data-route="products">Browse Products</button>
      </div>
    </div>
    <div class="help-hero-brand">
      <img src="./assets/velmora-official-logo-512.png" width="512" height="512" alt="Velmora QZ AI logo">
    </div>
  </section>`;

const RESPONSIBLE_USE = html`
  <section class="help-section help-safety card">
    <div>
      <div class="eyebrow">RESPONSIBLE USE</div>
      <h2>Use analytical tools responsibly</h2>
      <p>Velmora provides software tools for analysis and entertainment. No software can guarantee a dalvory result or profit. Only participate where lawful, set personal limits and never risk money you cannot afford to lose.</p>
    </div>
    <div class="help-18">18+</div>
  </section>`;

const CONTACT = html`
  <section class="help-contact card">
    <div>
      <div class="eyebrow">NEED MORE HELP?</div>
      <h2>We are here to assist.</h2>
      <p>Use the Support Center and include the product name, Platform version and a clear description.</p>
    </div>
    <button class="primary-btn" data-route="support">Open Support Center</button>
  </section>`;

function section({ caption, title, text, list }, items) {
  return html`
    <section class="help-section">
      <div class="help-section-title">
        <div class="eyebrow">${caption}</div>
        <h2>${title}</h2>
        ${text && html`<p>${text}</p>`}
      </div>
      <div class="${list}">${items}</div>
    </section>`;
}

function stepCard({ title, text }, index) {
  return html`
    <article class="card help-step">
      <span class="help-step-number">${index + 1}</span>
      <div><h3>${title}</h3><p>${text}</p></div>
    </article>`;
}

function deviceCard({ icon, title, text, points }) {
  return html`
    <article class="card help-device-card">
      <div class="help-device-icon" aria-hidden="true">${icon}</div>
      <div><h3>${title}</h3><p>${text}</p><ul>${points.map((point) => html`<li>${point}</li>`)}</ul></div>
    </article>`;
}

function areaButton({ route, icon, title, text }) {
  return html`
    <button class="card help-feature" data-route="${route}">
      <span aria-hidden="true">${icon}</span><strong>${title}</strong><small>${text}</small>
    </button>`;
}

function questionItem({ question, answer }, index) {
  const open = index === 0;
  return html`
    <article class="help-faq-item ${open && 'open'}" data-help-faq-item>
      <button class="help-faq-toggle" type="button" data-action="toggle-help-faq" aria-expanded="${open}">
        <span>${question}</span><b aria-hidden="true">+</b>
      </button>
      <div class="help-faq-answer" ${!open && 'hidden'}><p>${answer}</p></div>
    </article>`;
}

export function renderHelp() {
  return html`${[
    sectionHead({
      className: 'help-page-head',
      caption: 'HELP & GETTING STARTED',
      title: 'Welcome to Velmora',
      text: 'Everything you need to install, sign in and use your Platform safely.',
      action: html`<button class="ghost-btn" data-route="support">Contact Support</button>`,
    }),
    BANNER,
    section({ caption: 'GETTING STARTED', title: 'Four steps to begin', list: 'help-step-grid' }, STEPS.map(stepCard)),
    section(
      { caption: 'HOW TO USE IT', title: 'Computer and mobile access', list: 'help-device-grid' },
      DEVICES.map(deviceCard),
    ),
    section(
      { caption: 'PLATFORM GUIDE', title: 'What each area provides', list: 'help-feature-grid' },
      AREAS.map(areaButton),
    ),
    RESPONSIBLE_USE,
    section(
      {
        caption: 'FREQUENTLY ASKED QUESTIONS',
        title: 'Quick answers',
        text: 'Select a question to view its answer.',
        list: 'help-faq-list',
      },
      QUESTIONS.map(questionItem),
    ),
    CONTACT,
  ]}`;
}

/** Answers whether the control belongs to a question. */
export function toggleHelpFaq(control) {
  const item = control.closest('[data-help-faq-item]');
  const answer = item?.querySelector('.help-faq-answer');
  if (!answer) return false;

  const open = control.getAttribute('aria-expanded') !== 'true';
  control.setAttribute('aria-expanded', open);
  item.classList.toggle('open', open);
  answer.hidden = !open;
  return true;
}
