// Starts the page. Only the frame and the dashboard are loaded up front; every other page arrives on first use.

import { initializeAuthState } from './modules/auth-state.js';
import { invoke } from './modules/bridge.js';
import { enforceBuildAudience, enforceDirectLaunchAudience } from './modules/build-audience.js';
import { installControls } from './modules/controls.js';
import {
  installProductShortcutLaunchListener,
  processProductShortcutLaunch,
  recoverInstalledProductShortcuts,
} from './modules/direct-launch.js';
import { applyViewMode, showCloudStatus, updateSharedHeader } from './modules/frame.js';
import { announce, onAnnounced } from './modules/page-events.js';
import { render, renderCurrentRoute } from './modules/router.js';
import { installSidebar } from './modules/sidebar.js';
import { hideWelcome, isPlatformPrepared, showWelcome } from './modules/welcome.js';

let shownAuthState = null;

/** For the start-up steps that the page can do without. */
function logFailure(step, text) {
  return step.catch((error) => console.error(text, error));
}

function restoreSession(options) {
  return logFailure(initializeAuthState(options), 'Authentication initialization failed');
}

function acceptForwardedLaunches(sessionRestored) {
  const installed = installProductShortcutLaunchListener(sessionRestored);
  return logFailure(installed, 'Single-instance shortcut listener initialization failed');
}

async function loadPackages() {
  const { loadPackageManager } = await import('./modules/package-manager.js');
  await loadPackageManager();
}

/** A shortcut should start its product at once, so this path waits for no server. */
async function startDirectLaunch(productId) {
  const startedAt = performance.now();
  const logStage = (stage) =>
    console.info('[M4.5.6g Remember Session Fast Path]', {
      stage,
      elapsedMs: Math.round(performance.now() - startedAt),
    });

  await enforceDirectLaunchAudience();
  applyViewMode();
  render('cloud');

  const sessionRestored = restoreSession({ validateSavedSession: false });
  await Promise.all([sessionRestored, acceptForwardedLaunches(sessionRestored)]);
  logStage('auth-ready');

  await processProductShortcutLaunch(productId);
  logStage('launch-complete');
}

async function startShell() {
  await enforceBuildAudience();
  applyViewMode();
  render('dashboard');

  const sessionRestored = restoreSession();
  await Promise.all([sessionRestored, acceptForwardedLaunches(sessionRestored)]);
  await recoverInstalledProductShortcuts();
  await logFailure(loadPackages(), 'Package manager initialization failed');
}

async function initializePlatform() {
  const request = await logFailure(invoke('get_startup_launch_request'), 'Direct Launch request detection failed');
  await (request?.requested ? startDirectLaunch(request.productId) : startShell());
}

async function startPlatform() {
  if (!(await isPlatformPrepared())) return showWelcome(initializePlatform);
  hideWelcome();
  await initializePlatform();
}

function followAuthState(state) {
  announce('qz:cloud-status', { online: state?.authenticated === true });
  // A start that finds no session changes nothing, and must not empty a form that is being filled in.
  if (state === shownAuthState) return;
  shownAuthState = state;
  updateSharedHeader();
  renderCurrentRoute();
}

installSidebar();
installControls();
onAnnounced('qz:cloud-status', showCloudStatus);
onAnnounced('qz:auth-state', followAuthState);
onAnnounced('qz:view-mode', () => {
  applyViewMode();
  renderCurrentRoute();
});

startPlatform().catch((error) => {
  console.error('Platform startup failed', error);
  showWelcome(initializePlatform);
});
