// A command's round trip, against a message that a bare web view only sends back.

import { inTurns, report, startBareWebView, withDesktop } from './support/bench.js';

const ROUNDS = 7;
const STALLED_REQUESTS = 100;

// Runs in both pages. The first batch warms up.
async function roundTrip() {
  const call = window.__HOST_BRIDGE__
    ? () => window.__HOST_BRIDGE__.core.invoke('get_window_mode')
    : () => window.webkit.messageHandlers.echo.postMessage('get_window_mode');
  const batch = async (calls) => {
    const start = performance.now();
    for (let done = 0; done < calls; done++) await call();
    return (performance.now() - start) / calls;
  };
  await batch(500);
  return batch(2000);
}

await withDesktop({ cloud: true }, async (desktop) => {
  const app = await desktop.start();
  const compare = async (name) => {
    const figures = await inTurns(ROUNDS, {
      value: () => app.evaluate(roundTrip),
      floor: () => {
        const { child, answer } = startBareWebView(desktop, roundTrip);
        return answer.finally(() => child.dispose());
      },
    });
    report(name, { ...figures, unit: 'ms', limit: 1.5 });
  };
  await compare('round trip of a command');

  // Each request that times out is replaced, so that as many wait from first to last.
  desktop.cloud.fault('/silent', { stall: true });
  await app.evaluate(
    (url, count) => {
      const ask = () => window.__HOST_BRIDGE__.core.invoke('cloud_health_check', { url }).then(ask);
      Array.from({ length: count }, ask);
    },
    `https://${desktop.cloud.domain}/silent`,
    STALLED_REQUESTS,
  );
  await desktop.cloud.waitForRequest('/silent', STALLED_REQUESTS);
  await compare(`the same while ${STALLED_REQUESTS} requests wait on a silent server`);
});
