// The markup of the support page. Each control carries its own rules as attributes.

import { SUPPORT_ADDRESS } from './build-settings.js';
import { html } from './html.js';
import { PLATFORM_VERSION } from './platform-config.js';
import { sectionHead } from './section-head.js';
import { SUPPORT_API_CONTRACT } from './support-contract.js';

// prettier-ignore
const COUNTRIES = [
  'Albania', 'Australia', 'Austria', 'Belgium', 'Brazil', 'Bulgaria', 'Canada', 'Croatia', 'Cyprus', 'Czechia',
  'Denmark', 'Estonia', 'Finland', 'France', 'Germany', 'Greece', 'Hungary', 'Iceland', 'Ireland', 'Israel', 'Italy',
  'Latvia', 'Lithuania', 'Luxembourg', 'Malta', 'Mexico', 'Netherlands', 'New Zealand', 'Norway', 'Poland', 'Portugal',
  'Romania', 'Serbia', 'Slovakia', 'Slovenia', 'South Africa', 'Spain', 'Sweden', 'Switzerland', 'Türkiye', 'Ukraine',
  'United Arab Emirates', 'United Kingdom', 'United States', 'Other',
];
const PRODUCTS = ['Velmora Platform', 'Dalvory – Zenthra', 'Brisvane', 'Account or License', 'Other'];

const REQUIRED_MARK = html`<span class="support-required" aria-hidden="true">*</span>`;

const identity = (name) => html`id="support-${name}" name="${name}" aria-describedby="support-${name}-error"`;
const errorSlot = (name) => html`<small id="support-${name}-error" class="support-error" aria-live="polite"></small>`;

function field(name, label, control, { wide = false, required = true } = {}) {
  return html`
    <div class="support-field ${wide && 'wide'}">
      <label for="support-${name}">${label} ${required && REQUIRED_MARK}</label>
      ${control}
      ${errorSlot(name)}
    </div>`;
}

function input(name, label, attributes, options) {
  return field(name, label, html`<input ${identity(name)} ${attributes}>`, options);
}

function list(name, label, prompt, entries) {
  const options = entries.map((entry) => html`<option value="${entry}">${entry}</option>`);
  return field(
    name,
    label,
    html`<select ${identity(name)} required><option value="">${prompt}</option>${options}</select>`,
  );
}

function messageField() {
  const control = html`
    <div class="support-message-box">
      <textarea ${identity('message')} rows="8" required minlength="20" maxlength="4000"
        placeholder="Tell us what happened, what you expected and any error message shown."></textarea>
      <span class="support-counter"><span id="support-message-count">0</span> / 4000</span>
    </div>`;
  return field('message', 'Message', control, { wide: true });
}

function attachmentsField() {
  const control = html`
    <div class="support-attachment-picker">
      <button id="support-attachments" type="button" class="ghost-btn" data-action="select-support-attachments"
        aria-describedby="support-attachments-hint support-attachments-error">Select</button>
      <span id="support-attachment-label"></span>
    </div>
    <small id="support-attachments-hint" class="support-hint">Maximum 3 files · 2 MB per file · TXT, PDF, Word or picture</small>`;
  return field('attachments', 'Attachments', control, { required: false });
}

// The label belongs to the button, so a click on the sentence ticks it too.
function confirmation(name, text) {
  return html`
    <div class="support-confirmation">
      <input id="support-${name}" name="${name}" type="checkbox" required hidden>
      <button id="support-${name}-button" type="button" class="support-check" role="checkbox" aria-checked="false"
        aria-required="true" aria-describedby="support-${name}-error" data-action="toggle-support-confirmation"
        data-support-checkbox="support-${name}">✓</button>
      <div>
        <label for="support-${name}-button">${text} ${REQUIRED_MARK}</label>
        ${errorSlot(name)}
      </div>
    </div>`;
}

function form() {
  return html`
    <form id="support-request-form" class="support-form" novalidate>
      ${input('fullName', 'Full Name', html`type="text" required minlength="2" maxlength="100" autocomplete="name" placeholder="Your full name"`)}
      ${input('email', 'Email Address', html`type="email" required maxlength="254" autocomplete="email" placeholder="name@example.com"`)}
      ${list('country', 'Country', 'Select your country', COUNTRIES)}
      ${list('product', 'Product', 'Select a product', PRODUCTS)}
      ${input('subject', 'Subject', html`type="text" required minlength="5" maxlength="140" placeholder="Brief description of your request"`, { wide: true })}
      ${messageField()}
      ${input('platformVersion', 'Platform Version', html`type="text" readonly value="${PLATFORM_VERSION}"`, { required: false })}
      ${attachmentsField()}
      <div id="support-attachment-summary" class="support-attachments wide"></div>
      <fieldset class="support-confirmations wide">
        <legend>Required Confirmations</legend>
        ${confirmation('ageConfirmed', 'I confirm that I am 18 years of age or older.')}
        ${confirmation('supportPrivacyConfirmed', 'I agree that the information submitted may be used to review and respond to this Support request.')}
      </fieldset>
      <div class="support-submit wide">
        <button type="submit" class="primary-btn" data-action="validate-support-request">Validate Support Request</button>
        <span><strong>Secure delivery activation:</strong> Next Joomla API milestone</span>
      </div>
    </form>`;
}

function card(className, caption, title, content) {
  return html`
    <article class="card ${className}">
      <div class="eyebrow">${caption}</div>
      <h3>${title}</h3>
      ${content}
    </article>`;
}

function sidebar() {
  const address = html`<a href="mailto:${SUPPORT_ADDRESS}" aria-label="Email Velmora Support">${SUPPORT_ADDRESS}</a>`;
  const checklist = html`
    <ul>
      <li>Restart the Platform.</li>
      <li>Confirm that Cloud Sign In works.</li>
      <li>Use Settings → Verify Platform.</li>
      <li>Export a Diagnostic Report when requested.</li>
    </ul>`;
  return html`
    <aside class="support-sidebar">
      ${card('support-email-card', 'DIRECT EMAIL', address, html`<p>You may also contact us directly. Include the product name and Platform version in your email.</p>`)}
      ${card('support-checklist-card', 'BEFORE CONTACTING US', 'Quick Checklist', checklist)}
      ${card('support-security-card', 'YOUR SECURITY', 'What Support Will Never Ask For', html`<p>Never send your password, full payment-card information, private Delivery Identity, or unredacted secret keys.</p>`)}
    </aside>`;
}

export function renderSupport() {
  const request = html`
    <p>Describe the issue clearly. Never include your password, complete license key or payment details.</p>
    <div id="support-form-status" class="package-message" role="status" aria-live="polite">Complete the form below. No information is sent until Secure Support Delivery is activated.</div>
    ${form()}`;
  return html`
    ${sectionHead({
      caption: 'PUBLIC SUPPORT CENTER',
      title: 'How Can We Help?',
      text: 'Send a secure request to Velmora Support. Required fields are marked with an asterisk.',
      action: html`<span class="foundation-badge">Response by Email</span>`,
    })}
    <section class="support-layout">
      ${card('support-form-card', 'CONTACT SUPPORT', 'Support Request', request)}
      ${sidebar()}
    </section>`;
}

const sizeText = (bytes) => (bytes < 1024 ? `${bytes} B` : `${(bytes / 1024 / 1024).toFixed(2)} MB`);

function attachmentRow({ name, size }, index) {
  return html`
    <div class="support-attachment">
      <strong>${name}</strong>
      <small>${sizeText(size)}</small>
      <button type="button" class="ghost-btn compact-btn" data-action="remove-support-attachment"
        data-support-remove="${index}" aria-label="Remove ${name}">Remove</button>
    </div>`;
}

export function attachmentSummary(files) {
  return html`
    <div class="support-attachments-head">
      <strong>Selected attachments</strong>
      <span id="support-attachment-count">${files.length} / ${SUPPORT_API_CONTRACT.maximumAttachments}</span>
    </div>
    ${files.length > 0 ? files.map(attachmentRow) : html`<p>No attachments selected.</p>`}`;
}

export function selectionLabel(count) {
  return ['No attachment', '1 attachment'][count] ?? `${count} attachments`;
}
