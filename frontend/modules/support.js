// The support request form. It validates and collects a request; nothing is stored and nothing is sent.

import { errorText } from './bridge.js';
import { paint } from './html.js';
import { showNotice } from './notice.js';
import { PLATFORM_VERSION } from './platform-config.js';
import { pickAttachments } from './support-attachments.js';
import { SUPPORT_API_CONTRACT } from './support-contract.js';
import { attachmentSummary, selectionLabel } from './support-views.js';

export { renderSupport } from './support-views.js';
export { SUPPORT_API_CONTRACT };

const NEEDS_CORRECTION = 'Please correct all highlighted required fields before continuing.';
const VALIDATED =
  'Support request validated successfully. Secure email delivery will be activated by the Joomla Support API in the next milestone. No information has been sent in this build.';

const part = (name) => document.getElementById(`support-${name}`);

let attachments = [];

// A confirmation's check box is hidden; the customer deals with the button that stands for it.
const visibleControl = (field) => part(`${field.name}-button`) ?? field;

function problemWith(field) {
  if (field.type === 'checkbox') return field.checked ? '' : 'This confirmation is required.';
  if (field.required && !field.value.trim()) return 'This field is required.';
  if (field.validity.typeMismatch) return 'Enter a valid email address.';
  if (field.value.length < field.minLength) return `Enter at least ${field.minLength} characters.`;
  return '';
}

function showProblem(name, message) {
  const slot = part(`${name}-error`);
  if (!slot) return;
  slot.textContent = message;
  slot.closest('.support-field, .support-confirmation').classList.toggle('has-error', message !== '');
}

function validateField(field) {
  const problem = problemWith(field);
  showProblem(field.name, problem);
  for (const control of [field, visibleControl(field)]) control.ariaInvalid = problem ? 'true' : null;
  return !problem;
}

function mirrorCheckBox(checkBox) {
  const button = visibleControl(checkBox);
  button.classList.toggle('checked', checkBox.checked);
  button.setAttribute('aria-checked', checkBox.checked);
}

function setAttachments(files) {
  attachments = files;
  paint(part('attachment-summary'), attachmentSummary(files));
  paint(part('attachment-label'), selectionLabel(files.length));
}

export function mountSupport() {
  const form = part('request-form');
  if (!form) return;
  setAttachments([]);

  const { message } = form.elements;
  const countCharacters = () => paint(part('message-count'), message.value.length);
  message.addEventListener('input', countCharacters);
  countCharacters();

  for (const field of form.querySelectorAll('input, select, textarea')) {
    for (const event of ['blur', 'change']) field.addEventListener(event, () => validateField(field));
    if (field.type === 'checkbox') field.addEventListener('change', () => mirrorCheckBox(field));
  }
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    validateSupportRequest();
  });
}

export async function selectSupportAttachments() {
  showProblem('attachments', '');
  try {
    const picked = await pickAttachments(attachments.length);
    setAttachments([...attachments, ...picked]);
  } catch (error) {
    showProblem('attachments', errorText(error));
  }
}

/** The position is a number, or the text of one as a data attribute holds it. */
export function removeSupportAttachment(position) {
  const remaining = attachments.filter((_, index) => String(index) !== String(position));
  if (remaining.length === attachments.length) return false;
  showProblem('attachments', '');
  setAttachments(remaining);
  part('attachments')?.focus({ preventScroll: true }); // The button that had the focus is gone.
  return true;
}

export function collectSupportRequest() {
  const fields = part('request-form')?.elements;
  if (!fields) return null;
  const text = (name) => fields[name].value.trim();
  return Object.freeze({
    contractVersion: SUPPORT_API_CONTRACT.version,
    fullName: text('fullName'),
    email: text('email').toLowerCase(),
    country: text('country'),
    product: text('product'),
    subject: text('subject'),
    message: text('message'),
    platformVersion: PLATFORM_VERSION,
    ageConfirmed: fields.ageConfirmed.checked,
    supportPrivacyConfirmed: fields.supportPrivacyConfirmed.checked,
    attachments: Object.freeze(attachments.map((file) => Object.freeze({ ...file }))),
  });
}

export function validateSupportRequest() {
  const form = part('request-form');
  if (!form) return false;
  const [firstInvalid] = [...form.querySelectorAll('[required]')].filter((field) => !validateField(field));
  if (firstInvalid) {
    showNotice('support-form-status', NEEDS_CORRECTION, 'error');
    visibleControl(firstInvalid).focus({ preventScroll: true });
    visibleControl(firstInvalid).scrollIntoView({ behavior: 'smooth', block: 'center' });
    return false;
  }
  showNotice('support-form-status', VALIDATED, 'warning');
  // The line stands above the form and the button below it: without this the customer would see nothing happen.
  part('form-status').scrollIntoView({ behavior: 'smooth', block: 'center' });
  return true;
}
