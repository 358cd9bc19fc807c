// The installation card of the settings pages: the workspace's status, with verify and repair.

import { errorText, invoke } from './bridge.js';
import { html, paint } from './html.js';
import { fact, localDate } from './installation-facts.js';
import { notice } from './notice.js';
import { PLATFORM_VERSION } from './platform-config.js';

const CARD_ID = 'platform-installation-card';

const STATUS = { command: 'get_platform_installation_status', progress: 'Loading installation status…' };
const ACTIONS = {
  verify: { command: 'verify_platform_installation', progress: 'Verifying Platform installation…' },
  'cancel-update': { command: 'cancel_platform_update', progress: 'Cancelling pending Platform update…' },
  repair: {
    command: 'repair_platform_installation',
    progress: 'Repairing Platform installation… Checking required folders and files.',
    failure: 'Repair failed to run: ',
  },
};

const HEADS = {
  customer: {
    caption: 'PLATFORM INSTALLATION',
    text: 'Check that the Platform is installed correctly and repair required Platform files when needed.',
    readyBadge: 'READY',
    subject: 'Platform',
  },
  administrator: {
    caption: 'PRODUCTION INSTALLATION',
    text: 'Verify the installed Platform workspace, repair required folders, and prepare a signed update for installer handoff.',
    readyBadge: 'VERIFIED',
    subject: 'Installation',
  },
};

const REPAIR_LISTS = [
  { key: 'createdFolders', counted: 'folder(s) created', prefix: 'Created folder' },
  { key: 'restoredFiles', counted: 'file(s) restored', prefix: 'Restored file' },
  { key: 'warnings', counted: 'warning(s)', prefix: 'Warning' },
  { key: 'failures', counted: 'failure(s)', prefix: 'Failed' },
];

let currentAudience = 'administrator';

function customerFacts(status) {
  return html`
    <div class="installation-grid customer-installation-grid">
      ${fact('Installation Status', status.ready ? 'Ready' : 'Repair Required')}
      ${fact('Platform Version', PLATFORM_VERSION)}
      ${fact('Installed Products', status.installedProducts ?? 0)}
      ${fact('Last Check', localDate(status.lastVerification))}
    </div>`;
}

function administratorFacts(status) {
  return html`
    <div class="installation-grid">
      ${fact('Installation Status', status.verificationStatus)}
      ${fact('Platform Version', PLATFORM_VERSION)}
      ${fact('Installer Build', status.installerBuild)}
      ${fact('Installed Products', status.installedProducts ?? 0)}
      ${fact('Installation Path', status.installPath, 'wide')}
      ${fact('Platform Data', status.programDataPath, 'wide')}
      ${fact('Last Verification', localDate(status.lastVerification))}
      ${fact('Update Framework', status.updateReady ? 'UPDATE READY' : 'NO PENDING UPDATE')}
    </div>
    <div class="commercial-installation-panel">
      <div class="eyebrow">COMMERCIAL INSTALLATION</div>
      <h3>Installation Authority</h3>
      <p>Stable identity and lifecycle metadata used by commercial installers, repair and future updates.</p>
      <div class="installation-grid">
        ${fact('Install ID', status.installId, 'wide')}
        ${fact('Platform Instance ID', status.platformInstanceId, 'wide')}
        ${fact('Installation Type', status.installationType)}
        ${fact('Channel', status.installationChannel)}
        ${fact('Installed At', localDate(status.installedAt))}
        ${fact('Last Updated', localDate(status.lastUpdatedAt))}
        ${fact('Total Updates', status.totalUpdates ?? 0)}
        ${fact('Installer Version', PLATFORM_VERSION)}
      </div>
    </div>`;
}

function repairNotice(report) {
  const succeeded = report.status === 'SUCCESS';
  const lists = REPAIR_LISTS.map((list) => ({ ...list, entries: report[list.key] ?? [] }));
  const lines = lists.flatMap(({ prefix, entries }) => entries.map((entry) => html`${prefix}: ${entry}<br>`));
  return html`
    <div class="package-message ${succeeded ? 'success' : 'error'} repair-notice" role="status">
      <strong>Repair ${succeeded ? 'Completed' : 'Failed'}</strong>
      <div>${lists.map(({ counted, entries }) => `${entries.length} ${counted}`).join(' · ')}</div>
      ${lines.length > 0 && html`<small>${lines}</small>`}
      <small>Report: ${report.reportPath ?? '—'}</small>
    </div>`;
}

/** The head and the buttons stay around an error too: repair is the cure for most of them. */
function panel({ ready, updatePending, body }) {
  const { caption, text, readyBadge, subject } = HEADS[currentAudience];
  return html`
    <div class="installation-status-head">
      <div><div class="eyebrow">${caption}</div><h2>Platform Installation</h2><p>${text}</p></div>
      <span class="status-badge ${ready ? 'verified' : 'warning'}">${ready ? readyBadge : 'ATTENTION REQUIRED'}</span>
    </div>
    ${body}
    <div class="installation-actions">
      <button class="ghost-btn" data-action="verify-platform-installation">Verify ${subject}</button>
      <button class="ghost-btn" data-action="repair-platform-installation">Repair ${subject}</button>
      ${
        updatePending &&
        html`
        <button class="ghost-btn danger" data-action="cancel-platform-update">Cancel Pending Update</button>`
      }
    </div>`;
}

function statusPanel(status, repair) {
  const administrator = currentAudience === 'administrator';
  const missing = administrator ? (status.missingDirectories ?? []) : [];
  return panel({
    ready: status.ready,
    updatePending: administrator && status.updateReady,
    body: [
      administrator ? administratorFacts(status) : customerFacts(status),
      repair && repairNotice(repair),
      missing.length > 0 && notice(`Missing paths: ${missing.join(', ')}`, { tone: 'warning' }),
      status.error && notice(status.error, { tone: 'error' }),
    ],
  });
}

function findCard() {
  const card = document.getElementById(CARD_ID);
  if (!card) throw new Error('Platform Installation card is unavailable.');
  return card;
}

// The card has no buttons while a command runs, so a second one cannot start from it.
async function runInCard(card, { command, progress, failure = '' }) {
  const pressed = card.contains(document.activeElement) && document.activeElement.dataset.action;
  paint(card, html`<div class="loading-state">${progress}</div>`);
  try {
    const answer = await invoke(command);
    paint(card, statusPanel(answer.installation ?? answer, answer.repair));
    return answer;
  } catch (error) {
    paint(card, panel({ body: notice(failure + errorText(error), { tone: 'error' }) }));
    throw error;
  } finally {
    if (pressed) card.querySelector(`[data-action="${pressed}"]`)?.focus({ preventScroll: true });
  }
}

export function renderPlatformInstallation(audience = 'administrator') {
  currentAudience = audience;
  return html`
    <section id="${CARD_ID}" class="card platform-installation-card">
      <div class="loading-state">${STATUS.progress}</div>
    </section>`;
}

export async function mountPlatformInstallation(audience = 'administrator') {
  currentAudience = audience;
  return runInCard(findCard(), STATUS);
}

export async function runPlatformInstallationAction(action) {
  const card = findCard();
  if (!Object.hasOwn(ACTIONS, action)) throw new Error(`Unknown Platform installation action: ${action}`);
  return runInCard(card, ACTIONS[action]);
}
