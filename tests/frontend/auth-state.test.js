import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fakeBridge, importFreshModule, recordEvents } from './support/page.js';

const SAVED = { authenticated: true, username: 'saved' };
const RENEWED = { authenticated: true, username: 'renewed' };

const refuse = (text) => () => Promise.reject(text);

function pageWith(commands) {
  fakeBridge({
    inspect_remembered_cloud_session: { code: 'DPAPI_SESSION_READY' },
    get_cloud_auth_state: SAVED,
    ...commands,
  });
  return importFreshModule('auth-state.js');
}

test('a remembered session counts only as far as its validation does', async (t) => {
  t.mock.method(console, 'warn', () => {});
  const cases = [
    [{ validate_cloud_auth_state: { ok: true, state: RENEWED } }, RENEWED, 'SESSION_VALID'],
    [{ validate_cloud_auth_state: { ok: true, state: null } }, null, 'SESSION_REJECTED_BY_SERVER'],
    [{ validate_cloud_auth_state: { ok: false, state: SAVED } }, null, 'SESSION_REJECTED_BY_SERVER'],
    [{ validate_cloud_auth_state: refuse('operation TIMED OUT') }, null, 'SESSION_VALIDATION_TIMEOUT'],
    [{ validate_cloud_auth_state: refuse('no route') }, null, 'DPAPI_OR_SESSION_VALIDATION_FAILED'],
    [{ get_cloud_auth_state: null, inspect_remembered_cloud_session: {} }, null, 'DPAPI_SESSION_NOT_FOUND'],
    [
      { get_cloud_auth_state: null, inspect_remembered_cloud_session: refuse('no') },
      null,
      'REMEMBER_DIAGNOSTIC_UNAVAILABLE',
    ],
    [{}, SAVED, 'SESSION_VALIDATION_DEFERRED', { validateSavedSession: false }],
  ];
  const events = recordEvents('qz:remember-session-diagnostic', 'qz:auth-state');
  for (const [commands, state, code, options] of cases) {
    const auth = await pageWith(commands);
    assert.equal(await auth.initializeAuthState(options), state, code);
    assert.equal(auth.getRememberSessionDiagnostic().code, code);
    assert.deepEqual(events.splice(0), [
      ['qz:remember-session-diagnostic', auth.getRememberSessionDiagnostic()],
      ['qz:auth-state', state],
    ]);
  }
});

test('a validation that a sign-in or a sign-out overtook changes nothing', async () => {
  const cases = [
    { overtake: (auth) => auth.signOutCloud(), lateAnswer: { ok: true, state: SAVED }, expected: null },
    { overtake: (auth) => auth.authenticateCloud({}), lateAnswer: { ok: false }, expected: RENEWED },
  ];
  for (const { overtake, lateAnswer, expected } of cases) {
    const auth = await pageWith({
      cloud_logout: true,
      cloud_authenticate: { ok: true, state: RENEWED },
      validate_cloud_auth_state: () => overtake(auth).then(() => lateAnswer),
    });
    await auth.initializeAuthState();
    assert.equal(auth.getAuthState(), expected);
  }
});

test('a failed sign-out still signs the page out, and is passed on', async () => {
  const auth = await pageWith({ cloud_logout: refuse('Cannot clear Cloud session') });
  await auth.initializeAuthState({ validateSavedSession: false });
  const events = recordEvents('qz:auth-state');

  await assert.rejects(auth.signOutCloud(), /Cannot clear/);
  assert.equal(auth.isAuthenticated(), false);
  assert.deepEqual(events, [['qz:auth-state', null]]);
});
