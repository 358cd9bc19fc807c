// The real program on a screen of its own, driven as a user would.
//
//   test('signs in', async (t) => {
//     const app = await startApp(t, { cloud: true });
//     await app.click('[data-route="cloud"]');
//     await app.type('#auth-identifier', app.cloud.account.username);
//   });
//
// app.js and page.js say what can be done with a run, screen.js with its windows, desktop.js with its computer. One
// file runs with `node --test tests/e2e/NAME.test.js`; VELMORA_TEST_PATIENCE_MS=10000 makes a failure show sooner.

import { Desktop } from './desktop.js';

export { eventually, until } from './wait.js';

/** The options of a test that starts a program in a network namespace of its own. */
export const IN_OWN_NETWORK = {
  skip: process.getuid() !== 0 && 'only root may give a program a network namespace of its own',
};

/**
 * A computer for the length of the test, on which the program has not been started yet. The options:
 *
 *   cloud      true, or the options of LocalCloud.start
 *   installed  run a copy under the programs folder, which alone makes desktop shortcuts
 *   developer  run the build that has the developer view
 *   env        further environment variables
 *   homeName   the name of the home folder, "home" unless given
 */
export async function openDesktop(t, options) {
  const desktop = new Desktop(options);
  t.after(() => desktop.tearDown());
  await desktop.setUp(options);
  return desktop;
}

/** A first start on a new computer. Takes the options above, and `args` for the command line. */
export async function startApp(t, options = {}) {
  return (await openDesktop(t, options)).start(options.args);
}
