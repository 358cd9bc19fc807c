// Starts the product that a desktop shortcut asks for, by way of a compact sign-in window when that is needed.

import { forgetRefusedSession, isAuthenticated } from './auth-state.js';
import { errorText, invoke, listen } from './bridge.js';
import { render } from './router.js';

const COMPACT_SIGN_IN = 'direct-launch-auth';
const SIGN_IN_NEEDED = 'Sign in to continue the secure launch of Zenthra.';
const SESSION_REFUSED = 'Your remembered session is no longer accepted. Sign in once to renew it and continue.';
const AUTHENTICATION_WORDS = /\b(401|authentication|sign[ -]?in|session|token|unauthori[sz]ed)\b/i;

let pendingStartupProductId = '';
let shortcutLaunchListenerInstalled = false;
let shortcutRecovery = null;

function isAuthenticationLaunchFailure(error) {
  return AUTHENTICATION_WORDS.test(errorText(error));
}

/** Leaving the compact form resets the window's size and title, so the back end hears only of real changes. */
async function setCompactSignIn(enabled) {
  if (document.body.classList.contains(COMPACT_SIGN_IN) === enabled) return;
  document.body.classList.toggle(COMPACT_SIGN_IN, enabled);
  await invoke('set_direct_launch_auth_window', { enabled });
}

async function showDirectLaunchSignIn(productId, message) {
  pendingStartupProductId = productId;
  await setCompactSignIn(true);
  await invoke('show_main_platform_window');
  await render('cloud');
  (await import('./cloud.js')).promptForSignIn(message);
}

async function launch(productId) {
  pendingStartupProductId = '';
  await setCompactSignIn(false);
  await (await import('./products.js')).launchStartupProduct(productId);
  await invoke('hide_main_platform_window');
}

async function showLaunchFailure(productId, error) {
  await invoke('show_main_platform_window');
  await render('my-products', (page) => {
    page.openProductFromCatalog(productId, 'my');
    page.showProductFailure(errorText(error));
  });
}

async function askToRenewSession(productId) {
  await forgetRefusedSession();
  await showDirectLaunchSignIn(productId, SESSION_REFUSED);
}

export async function processProductShortcutLaunch(requestedId) {
  const productId = String(requestedId ?? '').trim();
  if (!productId) return;
  if (!isAuthenticated()) return showDirectLaunchSignIn(productId, SIGN_IN_NEEDED);
  try {
    await launch(productId);
  } catch (error) {
    await (isAuthenticationLaunchFailure(error) ? askToRenewSession(productId) : showLaunchFailure(productId, error));
  }
}

/** After a sign-in. Answers whether a launch was waiting; the window then shows its outcome, or is hidden. */
export async function continuePendingStartupLaunch() {
  const productId = pendingStartupProductId;
  if (!productId) return false;
  await launch(productId).catch((error) => showLaunchFailure(productId, error));
  return true;
}

/** A request that arrives before `sessionRestored` has resolved waits for it, and is neither lost nor turned away. */
export async function installProductShortcutLaunchListener(sessionRestored) {
  if (shortcutLaunchListenerInstalled) return;
  await listen('qz://product-shortcut-launch', ({ payload }) => {
    sessionRestored
      .then(() => processProductShortcutLaunch(payload?.productId))
      .catch((error) => console.error('Forwarded product shortcut launch failed.', error));
  });
  shortcutLaunchListenerInstalled = true;
}

/** Succeeds at most once per page. Callers share a run in flight, and a failed run is tried again by the next. */
export async function recoverInstalledProductShortcuts() {
  if (!isAuthenticated()) return;
  shortcutRecovery ??= invoke('recover_installed_product_shortcuts').catch((error) => {
    console.info('[M4.5.6 Shortcut Recovery]', errorText(error));
    shortcutRecovery = null;
  });
  await shortcutRecovery;
}
