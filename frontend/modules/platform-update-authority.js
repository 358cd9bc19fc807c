// The Platform's update panel. The back end's record is the only truth: each action ends by painting it afresh.

import { errorText, hasBridge, invoke, listen } from './bridge.js';
import { html, paint } from './html.js';
import { PLATFORM_VERSION } from './platform-config.js';
import { administratorView, customerView, failureView } from './platform-update-views.js';
import { formatSize } from './size-format.js';

const HOST_ID = 'platform-update-authority';
const CHANNEL_SELECT = '[data-platform-update-channel]';
const INSTALL_QUESTION =
  'Install the verified Platform update now? The Platform will close and Windows may request Administrator approval.';

// A download outlives the page that started it, so these belong to the module and not to one mount.
let activeJob = '';
let latestProgress = null;
let listening = false;

const actionButton = (action) => `[data-platform-update-action="${action}"]`;
const inPanel = (selector) => document.querySelector(`#${HOST_ID} ${selector}`);

async function command(name, args) {
  if (!hasBridge()) throw new Error('Platform Update Authority is available only in the Desktop Platform.');
  return invoke(name, args);
}

/** Tells the user of a failure, and answers whether the command succeeded. */
async function attempt(name, args) {
  try {
    await command(name, args);
    return true;
  } catch (error) {
    alert(errorText(error));
    return false;
  }
}

function markBusy(button, label) {
  button.disabled = true;
  button.textContent = label;
}

function showProgress({ progress, downloadedBytes, totalBytes }) {
  const box = inPanel('[data-platform-update-progress]');
  if (!box) return;
  const percent = Math.min(Math.max(Number(progress) || 0, 0), 100);
  box.hidden = false;
  box.querySelector('.m3-update-progress-bar span').style.width = `${percent}%`;
  box.querySelector('[data-platform-update-progress-label]').textContent =
    `${percent.toFixed(1)}% · ${formatSize(downloadedBytes)} / ${formatSize(totalBytes)}`;
}

function hearProgress({ payload }) {
  if (activeJob && payload?.jobId !== activeJob) return;
  latestProgress = payload ?? {};
  showProgress(latestProgress);
}

// The download command answers only at its end, so until then the panel is brought up to date in place.
function showActiveJob() {
  Object.assign(inPanel('.status-badge'), { className: 'status-badge verified', textContent: 'Downloading' });
  const cancelButton = inPanel(actionButton('cancel'));
  if (cancelButton) cancelButton.disabled = false;
  const downloadButton = inPanel(actionButton('download'));
  const hadFocus = document.activeElement === downloadButton;
  markBusy(downloadButton, 'Downloading…');
  // The busy button can hold no focus; whoever works from the keyboard is handed the way to stop.
  if (hadFocus) cancelButton?.focus({ preventScroll: true });
  inPanel('[data-platform-update-progress]').hidden = false;
  if (latestProgress) showProgress(latestProgress);
}

// Painting replaces the control that was used. Whoever works from the keyboard goes on from its successor.
async function repaintAndFocus(...selectors) {
  await paintPanel();
  if (document.activeElement !== document.body) return;
  const successor = selectors.map(inPanel).find((control) => control && !control.disabled);
  successor?.focus({ preventScroll: true });
}

async function discover(button) {
  markBusy(button, 'Checking…');
  await attempt('discover_platform_update');
  await repaintAndFocus(actionButton('discover'));
}

async function download() {
  activeJob = `platform-update-${Date.now()}`;
  latestProgress = null;
  inPanel('.package-message.error')?.remove();
  showActiveJob();
  await attempt('download_platform_update', { jobId: activeJob });
  activeJob = '';
  await repaintAndFocus(actionButton('install'), actionButton('download'));
}

async function install(button) {
  if (!confirm(INSTALL_QUESTION)) return;
  markBusy(button, 'Preparing Installer…');
  if (!(await attempt('install_platform_update'))) await repaintAndFocus(actionButton('install'));
}

async function cancel() {
  if (activeJob) await command('cancel_platform_update_download', { jobId: activeJob });
}

async function changeChannel(select) {
  select.disabled = true;
  if (await attempt('set_platform_update_channel', { request: { channel: select.value } })) {
    await repaintAndFocus(CHANNEL_SELECT);
  } else {
    select.disabled = false;
  }
}

function attachHandlers() {
  for (const [action, handler] of Object.entries({ discover, download, install, cancel })) {
    inPanel(actionButton(action))?.addEventListener('click', (event) => handler(event.currentTarget));
  }
  inPanel(CHANNEL_SELECT)?.addEventListener('change', (event) => changeChannel(event.currentTarget));
}

// The audience is the host's own: by the end of a download the user may be on the other page that has this panel.
async function paintPanel() {
  const host = document.getElementById(HOST_ID);
  if (!host) return undefined;
  try {
    const status = { ...(await command('get_platform_update_authority_status')), currentVersion: PLATFORM_VERSION };
    if (!host.isConnected) return status;
    paint(host, host.dataset.updateAudience === 'administrator' ? administratorView(status) : customerView(status));
    attachHandlers();
    if (activeJob && inPanel(actionButton('download'))) showActiveJob();
    return status;
  } catch (error) {
    paint(host, failureView(errorText(error)));
    throw error;
  }
}

export function renderPlatformUpdateAuthority(audience = 'customer') {
  return html`
    <section id="${HOST_ID}" data-update-audience="${audience}">
      <article class="card platform-update-authority-card">
        <div class="loading-state">Loading Platform update status…</div>
      </article>
    </section>`;
}

/** Fills the rendered placeholder, asks the release catalog once, and answers the status that the panel then shows. */
export async function mountPlatformUpdateAuthority() {
  if (!listening && hasBridge()) {
    listening = true;
    await listen('qz-platform-update-progress', hearProgress);
  }
  await paintPanel();
  try {
    await command('discover_platform_update');
  } catch (error) {
    console.warn('[Public Release Catalog Authority] automatic discovery failed', error);
  }
  return paintPanel();
}
