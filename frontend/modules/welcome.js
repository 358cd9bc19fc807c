// The first-run dialog. Nothing is written to the workspace before the customer has agreed here.

import { invoke } from './bridge.js';
import { removeStored, writeStored } from './browser-storage.js';
import { OFFICIAL_DOMAIN } from './build-settings.js';
import { ProgramData } from './programdata-manager.js';

// Only a record of the consent: the workspace itself decides whether the dialog shows.
const WELCOME_KEY = 'qz-welcome-experience-v2.6.3';

const dialog = document.getElementById('welcome-experience');
const button = document.getElementById('welcome-continue');
const shell = document.getElementById('app');

export async function isPlatformPrepared() {
  try {
    if ((await ProgramData.getStatus())?.ready === true) return true;
  } catch (error) {
    console.error('ProgramData readiness check failed', error);
  }
  removeStored(WELCOME_KEY);
  return false;
}

function setOpen(open) {
  document.body.classList.toggle('welcome-open', open);
  dialog.hidden = !open;
  shell.inert = open;
  if (open) shell.setAttribute('aria-hidden', 'true');
  else shell.removeAttribute('aria-hidden');
}

export function hideWelcome() {
  setOpen(false);
}

async function closeWelcome(startShell) {
  button.disabled = true;
  button.textContent = 'PREPARING…';
  try {
    const status = await ProgramData.initialize();
    if (status?.ready !== true) throw new Error(status?.error || 'Platform preparation could not be completed.');
    writeStored(WELCOME_KEY, 'complete');
    hideWelcome();
    await startShell();
  } catch (error) {
    console.error('Platform preparation failed', error);
    button.disabled = false;
    button.textContent = 'TRY AGAIN';
    button.focus();
  }
}

/** `startShell` runs once the workspace is prepared. */
export function showWelcome(startShell) {
  dialog.querySelector('[data-welcome-origin]').textContent = `Installed Version · ${OFFICIAL_DOMAIN}`;
  setOpen(true);
  button.onclick = () => closeWelcome(startShell);
  button.focus({ preventScroll: true });

  // A start from a shortcut keeps the window hidden, where the dialog would wait unseen.
  invoke('show_main_platform_window').catch((error) => console.error('Main window could not be shown', error));
}
