// The Cloud page. It keeps no state: the shell draws it anew whenever the sign-in state changes, which is why the
// actions look their elements up again after every wait.

import { authCard } from './account-card.js';
import { authenticateCloud, isAuthenticated, signOutCloud } from './auth-state.js';
import { errorText } from './bridge.js';
import { checkCloudHealth, DEFAULT_HEALTH_URL } from './cloud-api.js';
import { formatEnglishDateTime } from './date-format.js';
import { html } from './html.js';
import { announce } from './page-events.js';
import { sectionHead } from './section-head.js';
import { isCustomerView } from './view-mode.js';

const CONNECTION_DETAILS = [
  ['Endpoint', 'cloud-endpoint', DEFAULT_HEALTH_URL],
  ['HTTP Status', 'cloud-http-status', '—'],
  ['Latency', 'cloud-latency', '—'],
  ['Server Time', 'cloud-server-time', '—'],
  ['API Version', 'cloud-api-version', '—'],
  ['Last Check', 'cloud-last-check', 'Never'],
];

const byId = (id) => document.getElementById(id);

function update(id, properties) {
  Object.assign(byId(id) ?? {}, properties);
}

function statusCard(actions) {
  const [light, title, message] = isAuthenticated()
    ? ['online', 'Cloud Online', 'Your authenticated Joomla account session is active.']
    : ['offline', 'Cloud Offline', 'Sign in when you want to access and launch your products.'];
  return html`
    <article id="cloud-summary" class="card cloud-summary">
      <span id="cloud-large-dot" class="cloud-large-dot ${light}" aria-hidden="true"></span>
      <div>
        <div class="eyebrow">CURRENT STATUS</div>
        <h2 id="cloud-status-title">${title}</h2>
        <p id="cloud-status-message" aria-live="polite">${message}</p>
        ${actions}
      </div>
    </article>`;
}

function customerPage() {
  return html`
    ${sectionHead({ title: 'Velmora Cloud', text: 'Sign in with your website account to access licensed products.' })}
    <section id="cloud-auth-slot" class="cloud-auth-slot">${authCard()}</section>
    <section class="cloud-status-grid customer-cloud">${statusCard()}</section>`;
}

function developerPage() {
  const detail = ([label, id, value]) => html`<div><dt>${label}</dt><dd id="${id}">${value}</dd></div>`;
  return html`
    ${sectionHead({
      title: 'Velmora Cloud',
      text: 'Joomla account authentication, secure Desktop session and Cloud access.',
      action: html`<button class="primary-btn" data-action="check-cloud">Run Health Check</button>`,
    })}
    <section id="cloud-auth-slot" class="cloud-auth-slot">${authCard()}</section>
    <section class="cloud-status-grid">
      ${statusCard(html`
        <div class="actions">
          <button class="ghost-btn" data-action="check-cloud">Check Connection</button>
          <button class="ghost-btn" data-action="copy-diagnostics">Copy Diagnostics</button>
        </div>`)}
      <article class="card cloud-details">
        <div class="eyebrow">CONNECTION DETAILS</div>
        <dl>${CONNECTION_DETAILS.map(detail)}</dl>
      </article>
    </section>
    <article class="card diagnostics-card">
      <div class="eyebrow">DEVELOPER DIAGNOSTICS</div>
      <h2>Cloud API Client</h2>
      <pre id="cloud-diagnostics" tabindex="0">No Cloud operation has been executed yet.</pre>
    </article>`;
}

export function renderCloud() {
  return isCustomerView() ? customerPage() : developerPage();
}

function showAuthMessage(text) {
  update('auth-message', { className: 'auth-message', textContent: text });
}

function showAuthError(error) {
  update('auth-message', { className: 'auth-message error', textContent: errorText(error) });
}

function showDiagnostics(record) {
  update('cloud-diagnostics', { textContent: JSON.stringify(record, null, 2) });
}

/** Says why the customer is asked to sign in, and puts the caret where they begin. */
export function promptForSignIn(message) {
  showAuthMessage(message);
  byId('auth-identifier')?.focus();
}

export async function runCloudAuthentication() {
  showAuthMessage('Signing in securely…');
  try {
    const reply = await authenticateCloud({
      usernameOrEmail: byId('auth-identifier')?.value ?? '',
      password: byId('auth-password')?.value ?? '',
      deviceName: byId('auth-device')?.value ?? '',
      rememberMe: byId('auth-remember')?.checked,
    });
    showDiagnostics(reply.ok ? { ...reply, body: '[REDACTED AFTER SUCCESS]' } : reply);
    if (!reply.ok) showAuthError(reply.error || reply.body?.message || reply.body?.error?.message || 'Sign in failed.');
  } catch (error) {
    showAuthError(error);
  }
}

export async function runCloudSignOut() {
  const button = document.querySelector('[data-action="cloud-signout"]');
  Object.assign(button ?? {}, { disabled: true, textContent: 'Signing Out…' });
  try {
    await signOutCloud();
  } catch (error) {
    // The page counts as signed out by now, but a session that could not be deleted returns at the next start.
    showAuthError(error);
    throw error;
  }
}

export function toggleRememberAccount() {
  const checkbox = byId('auth-remember');
  const toggle = document.querySelector('.remember-toggle');
  checkbox.checked = !checkbox.checked;
  toggle.setAttribute('aria-pressed', checkbox.checked);
  toggle.classList.toggle('checked', checkbox.checked);
  toggle.querySelector('.remember-toggle-mark').textContent = checkbox.checked ? '☑' : '☐';
}

/** Answers whether the password is now shown. */
export function toggleCloudPasswordVisibility(control) {
  const input = byId('auth-password');
  if (!input || !control) return false;

  const visible = input.type === 'password';
  input.type = visible ? 'text' : 'password';
  control.setAttribute('aria-pressed', visible);
  control.setAttribute('aria-label', visible ? 'Hide password' : 'Show password');
  control.classList.toggle('active', visible);
  input.focus({ preventScroll: true });
  input.setSelectionRange(input.value.length, input.value.length);
  return visible;
}

function showStatus(light, title, message) {
  update('cloud-large-dot', { className: `cloud-large-dot ${light}` });
  update('cloud-status-title', { textContent: title });
  update('cloud-status-message', { textContent: message });
}

function showConnectionDetails({ httpStatus, latencyMs, body }) {
  const details = {
    'cloud-http-status': httpStatus,
    'cloud-latency': Number.isFinite(latencyMs) && `${latencyMs} ms`,
    'cloud-server-time': body?.data?.server_time,
    'cloud-api-version': body?.data?.api_version,
    'cloud-last-check': formatEnglishDateTime(new Date()),
  };
  for (const [id, value] of Object.entries(details)) update(id, { textContent: value || '—' });
}

/** Shows the outcome, and answers whether the cloud is there. */
async function probeCloud() {
  try {
    const reply = await checkCloudHealth();
    const online = Boolean(reply.ok && reply.body?.success);
    if (online) {
      showStatus(
        'online',
        'Cloud Connected',
        'The Desktop Platform successfully reached the production License Server.',
      );
    } else {
      showStatus('offline', 'Cloud Response Error', reply.error || 'Unexpected response.');
    }
    showConnectionDetails(reply);
    showDiagnostics(reply);
    return online;
  } catch (error) {
    showStatus('offline', 'Cloud Offline', errorText(error));
    showDiagnostics({ ok: false, error: errorText(error) });
    return false;
  }
}

export async function runCloudHealthCheck() {
  if (!byId('cloud-summary')) return;
  showStatus('checking', 'Checking Cloud…', 'Connecting securely to the License Server.');
  announce('qz:cloud-status', { online: await probeCloud() });
}

export async function copyCloudDiagnostics() {
  const text = byId('cloud-diagnostics')?.textContent;
  if (text) await navigator.clipboard.writeText(text);
}
