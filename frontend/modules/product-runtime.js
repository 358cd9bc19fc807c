// Starts, stops and watches installed products. Every change is announced as `qz:runtime-state`.

import { invoke, listen } from './bridge.js';
import { reloadRegistry, verifyInstallation } from './package-manager.js';
import { announce, onAnnounced } from './page-events.js';
import { canonicalProductId } from './product-identity.js';

const HEARTBEAT_MS = 60_000;
const LIFECYCLE_CHECK_MS = 3000;

const AT_REST = { running: false, damaged: false, activity: '' };

const runtimes = new Map();
let closeSubscription = null;
let timers = [];

// Counts starts and ends: an answer that one of them overtook may speak of a window that has come or gone since.
let windowChanges = 0;

/** `activity` is the command under way: 'starting', 'stopping', 'verifying' or none. */
export function getRuntime(productId) {
  return runtimes.get(canonicalProductId(productId)) ?? AT_REST;
}

function change(productId, changes) {
  const runtime = getRuntime(productId);
  if (Object.entries(changes).every(([name, value]) => runtime[name] === value)) return;
  runtimes.set(canonicalProductId(productId), { ...runtime, ...changes });
  announce('qz:runtime-state');
}

const runningIds = () => [...runtimes.keys()].filter((id) => runtimes.get(id).running);

function windowChanged(productId, running) {
  windowChanges += 1;
  change(productId, { running });
  reloadRegistry().catch((error) => console.warn('Product registry reload failed', error));
}

async function askAboutWindow(command, productId) {
  const changesBefore = windowChanges;
  const status = await invoke(command, { productId });
  if (windowChanges === changesBefore) change(productId, { running: status.running });
  return status;
}

/** Reads the whole installed package, so it is asked for one product at a time and never by a timer. */
export async function refreshRuntimeStatus(productId) {
  const { installed, verified } = await askAboutWindow('get_secure_runtime_status', productId);
  change(productId, { damaged: installed && !verified });
}

function checkLifecycle(productId) {
  return askAboutWindow('get_secure_runtime_lifecycle_status', productId);
}

async function during(activity, productId, work) {
  change(productId, { activity });
  try {
    return await work();
  } finally {
    change(productId, { activity: '' });
  }
}

export function launchProduct(productId) {
  return during('starting', productId, async () => {
    const result = await invoke('launch_protected_product_with_cloud_grant', { productId });
    change(productId, { damaged: false });
    windowChanged(productId, true);
    return result;
  });
}

export function focusProduct(productId) {
  return invoke('focus_secure_runtime', { productId });
}

export function stopProduct(productId) {
  return during('stopping', productId, async () => {
    await invoke('stop_secure_runtime', { productId });
    windowChanged(productId, false);
  });
}

export function verifyProduct(productId) {
  return during('verifying', productId, async () => {
    const report = await verifyInstallation(productId);
    change(productId, { damaged: !report.accepted });
    return report;
  });
}

export async function createShortcut(productId) {
  const result = await invoke('create_product_desktop_shortcut', { productId });
  await reloadRegistry();
  return result;
}

function forEachRunning(ask) {
  return Promise.allSettled(runningIds().map(ask));
}

/** Learns which products run, however they were started, and keeps that true from now on. */
export async function watchRuntimes() {
  closeSubscription ??= listen('qz-runtime-window-closed', ({ payload }) => windowChanged(payload.productId, false));
  timers.forEach(clearInterval);
  timers = [
    setInterval(() => forEachRunning((productId) => invoke('heartbeat_runtime_session', { productId })), HEARTBEAT_MS),
    setInterval(() => forEachRunning(checkLifecycle), LIFECYCLE_CHECK_MS),
  ];
  await closeSubscription;

  const sessions = await invoke('get_running_secure_runtimes');
  const candidates = new Set([...runningIds(), ...sessions.map(({ productId }) => canonicalProductId(productId))]);
  await Promise.all([...candidates].map(checkLifecycle));
}

onAnnounced('qz:protected-product-installed', ({ productId }) => change(productId, { damaged: false }));
