// What the update panel shows for a status, to a customer and to an administrator.

import { html } from './html.js';
import { fact, localDate } from './installation-facts.js';
import { notice } from './notice.js';
import { formatSize } from './size-format.js';

const CHANNELS = ['Stable', 'Beta', 'Developer'];
const ACTIVE_STATES = ['downloading', 'ready', 'installing', 'restart_required'];
const WARNING_STATES = ['update_available', 'ready', 'installing', 'restart_required', 'not_checked', 'error'];

const STATE_MESSAGES = new Map([
  ['not_checked', 'Checking the authoritative public release catalog…'],
  ['ready', 'The update is downloaded and verified. Select Install Update to continue.'],
  ['installing', 'The verified installer is being handed off. The Platform will close and restart after installation.'],
  ['restart_required', 'Installation completed. Restart the Platform to finish the update.'],
]);

function hasNewerRelease({ currentVersion, latestVersion }) {
  const [current, latest] = [currentVersion, latestVersion].map((version) =>
    version.split(/[.+-]/).map((piece) => parseInt(piece, 10) || 0),
  );
  for (let index = 0; index < latest.length; index++) {
    const lead = latest[index] - (current[index] ?? 0);
    if (lead) return lead > 0;
  }
  return false;
}

function canDownload({ state, installerFilename, installerSha256, signatureMetadataValid }) {
  return state === 'update_available' && installerFilename && installerSha256 && signatureMetadataValid;
}

function canInstall({ state, stagedPath, sha256Verified, signatureVerified }) {
  return state === 'ready' && stagedPath && sha256Verified && signatureVerified;
}

function statusMessage(status) {
  if (status.lastError) return { tone: 'error', text: status.lastError };
  if (STATE_MESSAGES.has(status.state)) return { tone: 'warning', text: STATE_MESSAGES.get(status.state) };
  if (hasNewerRelease(status)) return { tone: 'warning', text: `Platform ${status.latestVersion} is available.` };
  return { tone: 'success', text: `You Run the Latest Version ${status.currentVersion}.` };
}

const yesOrNo = (flag) => (flag ? 'YES' : 'NO');
const verifiedOrNot = (flag) => (flag ? 'VERIFIED' : 'NOT VERIFIED');

function head(eyebrow, heading, text, { state, stateLabel }) {
  return html`
    <div class="installation-status-head">
      <div>
        <div class="eyebrow">${eyebrow}</div>
        <h2>${heading}</h2>
        <p>${text}</p>
      </div>
      <span class="status-badge ${WARNING_STATES.includes(state) ? 'warning' : 'verified'}">${stateLabel}</span>
    </div>`;
}

function button(action, label, enabled) {
  const look = action === 'download' || action === 'install' ? 'primary-btn' : 'ghost-btn';
  const disabled = !enabled && html`disabled`;
  return html`<button type="button" class="${look}" data-platform-update-action="${action}" ${disabled}>${label}</button>`;
}

function downloadButton({ state }, enabled) {
  return button('download', state === 'downloading' ? 'Downloading…' : 'Download & Verify', enabled);
}

const PROGRESS_BOX = html`
  <div class="m3-update-progress" data-platform-update-progress hidden>
    <div class="m3-update-progress-bar"><span></span></div>
    <span data-platform-update-progress-label>Preparing…</span>
  </div>`;

function customerActions(status) {
  const installing = status.state === 'installing';
  return html`
    <div class="installation-actions customer-update-actions">
      ${button('discover', 'Check for Updates', status.state !== 'downloading' && !installing)}
      ${downloadButton(status, hasNewerRelease(status) && canDownload(status))}
      ${button('install', installing ? 'Starting Installer…' : 'Install Update', canInstall(status))}
    </div>`;
}

export function customerView(status) {
  const hasWorkToDo = hasNewerRelease(status) || ACTIVE_STATES.includes(status.state);
  const message = statusMessage(status);
  return html`
    <article class="card platform-update-authority-card">
      ${head(
        'CUSTOMER PLATFORM UPDATE · M4.3b.3',
        'Platform Updates',
        'Check, download, verify and install published Desktop Platform releases.',
        hasWorkToDo ? status : { state: 'up_to_date', stateLabel: 'Platform Is Up to Date' },
      )}
      <div class="installation-grid customer-installation-grid">
        ${[
          fact('Current Version', status.currentVersion),
          fact('Latest Version', status.latestVersion),
          fact('Channel', status.channel),
          fact('Last Check', localDate(status.checkedAt)),
          status.state === 'ready' && [
            fact('SHA-256', 'VERIFIED'),
            fact('Ed25519', 'VERIFIED'),
            fact('Installer', status.installerFilename, 'wide'),
          ],
        ]}
      </div>
      ${hasWorkToDo && customerActions(status)}
      ${PROGRESS_BOX}
      ${notice(message.text, message)}
      <div class="update-safety-note">
        <strong>Update Safety</strong>
        <span>The current executable and update plan are snapshotted before installer handoff. Product data under ProgramData is never deleted by the update workflow.</span>
      </div>
    </article>`;
}

function administratorFacts(status) {
  return [
    fact('Current Version', status.currentVersion),
    fact('Latest Version', status.latestVersion),
    fact('Release Channel', status.channel),
    fact('Update State', status.state),
    fact('Mandatory', yesOrNo(status.mandatory)),
    fact('Last Evaluation', localDate(status.checkedAt)),
    fact('Installer', status.installerFilename || 'Not discovered'),
    fact('Installer Size', formatSize(status.installerSize)),
    fact('Signing Key', status.signingKeyId || 'Not discovered'),
    fact('Signature Metadata', status.signatureMetadataValid ? 'VALID' : 'NOT AVAILABLE'),
    fact('Authority Manifest', status.manifestPath, 'wide'),
    fact('Staged Path', status.stagedPath || 'Not downloaded', 'wide'),
    fact('SHA-256 Verification', verifiedOrNot(status.sha256Verified)),
    fact('Ed25519 Signature', verifiedOrNot(status.signatureVerified)),
    fact('Download Report', status.downloadReportPath || 'Not generated', 'wide'),
  ];
}

function administratorActions(status) {
  const option = (name) => html`<option value="${name}" ${name === status.channel && html`selected`}>${name}</option>`;
  return html`
    <div class="installation-actions">
      ${button('discover', 'Check Public Release Catalog', true)}
      ${downloadButton(status, canDownload(status))}
      ${button('install', 'Install Verified Update', canInstall(status))}
      ${button('cancel', 'Cancel', status.state === 'downloading')}
      <label class="update-channel-control">
        <span>Release Channel</span>
        <select data-platform-update-channel>${CHANNELS.map(option)}</select>
      </label>
    </div>`;
}

function contractInspector(status) {
  return html`
    <section class="update-contract-inspector">
      <div class="eyebrow">PUBLIC RELEASE CATALOG · CONTRACT INSPECTOR</div>
      <div class="installation-grid">
        ${[
          fact('Endpoint', status.discoveryEndpoint || 'Not called', 'wide'),
          fact('HTTP Status', status.discoveryHttpStatus || '—'),
          fact('Response Received', yesOrNo(status.discoveryResponseReceived)),
          fact('Authority Source', status.discoveryAuthoritySource || status.source || 'Local Authority'),
          fact('Parsed Latest Version', status.discoveryParsedLatestVersion || '—'),
          fact('Parsed Update Available', yesOrNo(status.discoveryParsedUpdateAvailable)),
          fact('Missing Contract Fields', status.discoveryMissingFields.join(', ') || 'None', 'wide'),
        ]}
      </div>
      <details class="diagnostic-check diagnostic-check-card">
        <summary><strong>Redacted Raw Server Response</strong></summary>
        <pre class="update-raw-response" tabindex="0">${status.discoveryRawResponse || 'No server response has been recorded yet.'}</pre>
      </details>
    </section>`;
}

export function administratorView(status) {
  const tone = status.lastError ? 'error' : status.updateAvailable ? 'warning' : 'success';
  return html`
    <article class="card platform-update-authority-card">
      ${head(
        'SECURE DESKTOP PLATFORM UPDATE · M4.3a',
        'Secure Platform Update & Installer Handoff',
        'Public release discovery, exact-file verification and controlled installer handoff.',
        status,
      )}
      <div class="installation-grid">${administratorFacts(status)}</div>
      ${administratorActions(status)}
      ${PROGRESS_BOX}
      ${contractInspector(status)}
      ${notice(statusMessage(status).text, { tone })}
    </article>`;
}

export function failureView(text) {
  return html`<article class="card platform-update-authority-card">${notice(text, { tone: 'error' })}</article>`;
}
