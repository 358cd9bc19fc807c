// The page's single keeper of the sign-in state. Every change is announced as `qz:auth-state`.

import { errorText, invoke } from './bridge.js';
import { LOGIN_URL, LOGOUT_URL, SESSION_URL } from './cloud-api.js';
import { announce } from './page-events.js';

const NOT_CHECKED = { code: 'NOT_CHECKED', message: 'Remember session has not been checked.' };
const NOT_FOUND = { code: 'DPAPI_SESSION_NOT_FOUND', message: 'No remembered Windows session was found.' };
const DEFERRED = {
  code: 'SESSION_VALIDATION_DEFERRED',
  message: 'A remembered session is present and has not been validated yet.',
};

let currentState = null;
let rememberDiagnostic = { ...NOT_CHECKED, latencyMs: 0 };

// Counts sign-ins and sign-outs: a restore that one of them overtook speaks of a session that is gone.
let sessionChanges = 0;

export function getAuthState() {
  return currentState;
}

export function isAuthenticated() {
  return Boolean(currentState?.authenticated);
}

export function getRememberSessionDiagnostic() {
  return { ...rememberDiagnostic };
}

async function inspectRememberedSession() {
  try {
    const status = await invoke('inspect_remembered_cloud_session');
    return status?.code ? status : null;
  } catch (error) {
    return { code: 'REMEMBER_DIAGNOSTIC_UNAVAILABLE', message: errorText(error) };
  }
}

async function validateSession() {
  try {
    const reply = await invoke('validate_cloud_auth_state', { url: SESSION_URL });
    const httpStatus = Number(reply?.httpStatus ?? 0);
    if (reply?.ok && reply.state) {
      const message = 'Remembered session restored and validated.';
      return { state: reply.state, diagnostic: { code: 'SESSION_VALID', message, httpStatus } };
    }
    const message = reply?.error || 'The remembered session was rejected by the server.';
    return { state: null, diagnostic: { code: 'SESSION_REJECTED_BY_SERVER', message, httpStatus } };
  } catch (error) {
    console.warn('Saved Cloud session validation failed.', error);
    const message = errorText(error);
    const code = /timed?\s*out/i.test(message) ? 'SESSION_VALIDATION_TIMEOUT' : 'DPAPI_OR_SESSION_VALIDATION_FAILED';
    return { state: null, diagnostic: { code, message } };
  }
}

export async function initializeAuthState({ validateSavedSession = true } = {}) {
  const startedAt = performance.now();
  const changesAtStart = sessionChanges;
  const diagnose = (diagnostic) => {
    if (diagnostic) rememberDiagnostic = { ...diagnostic, latencyMs: Math.round(performance.now() - startedAt) };
  };
  const adopt = (state) => {
    if (sessionChanges === changesAtStart) currentState = state;
  };

  diagnose(await inspectRememberedSession());
  const saved = await invoke('get_cloud_auth_state');
  adopt(saved);

  if (!saved && rememberDiagnostic.code === NOT_CHECKED.code) {
    diagnose(NOT_FOUND);
  } else if (saved?.authenticated && !validateSavedSession) {
    diagnose(DEFERRED);
  } else if (saved?.authenticated) {
    const { state, diagnostic } = await validateSession();
    adopt(state);
    diagnose(diagnostic);
  }

  announce('qz:remember-session-diagnostic', rememberDiagnostic);
  announce('qz:auth-state', currentState);
  return currentState;
}

function changeSession(state) {
  sessionChanges += 1;
  currentState = state;
  announce('qz:auth-state', state);
}

export async function authenticateCloud({ usernameOrEmail, password, deviceName, rememberMe }) {
  const reply = await invoke('cloud_authenticate', {
    url: LOGIN_URL,
    usernameOrEmail,
    password,
    deviceName,
    rememberMe: Boolean(rememberMe),
  });
  if (reply?.ok && reply.state) changeSession(reply.state);
  return reply;
}

/** Forgets, here and in the back end, a session that the cloud refused, so that the page asks for a sign-in. */
export async function forgetRefusedSession() {
  try {
    await invoke('clear_cloud_auth_state').finally(() => initializeAuthState({ validateSavedSession: false }));
  } catch (error) {
    console.warn('The refused Cloud session could not be cleared.', error);
  }
}

export async function signOutCloud() {
  try {
    await invoke('cloud_logout', { url: LOGOUT_URL });
  } finally {
    changeSession(null);
  }
}
