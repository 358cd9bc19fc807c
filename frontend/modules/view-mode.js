import { readStored, writeStored } from './browser-storage.js';
import { announce } from './page-events.js';

const STORAGE_KEY = 'qz-platform-view-mode-v2-m1c1a';
const MODES = ['customer', 'developer'];

const storedMode = readStored(STORAGE_KEY);
let currentMode = MODES.includes(storedMode) ? storedMode : 'customer';

export function getViewMode() {
  return currentMode;
}

export function isCustomerView() {
  return currentMode === 'customer';
}

export function setViewMode(mode, { persistMode = true, notify = true } = {}) {
  if (!MODES.includes(mode)) throw new Error(`Unsupported view mode: ${mode}`);
  if (mode === currentMode) return mode;

  currentMode = mode;
  if (persistMode) writeStored(STORAGE_KEY, mode);
  if (notify) announce('qz:view-mode', { mode });
  return mode;
}

/** The build decides the view at every start, whatever was chosen last; that decision is not the customer's choice. */
export function enforceRuntimeViewMode(mode) {
  return setViewMode(mode, { persistMode: false, notify: false });
}
