import { setTimeout as sleep } from 'node:timers/promises';

// Long, because only a failing test ever waits this long, and a loaded machine must not make one fail.
export const PATIENCE_MS = Number(process.env.VELMORA_TEST_PATIENCE_MS ?? 90_000);

/** No amount of waiting mends this. */
export class Fatal extends Error {}

/**
 * Tries until the attempt gives something truthy, and gives that. An attempt that throws is tried again too, so it
 * may be an assertion; its last error is what a failure shows. A test of something slow by nature may be more patient.
 */
export async function until(attempt, description = String(attempt), patience = PATIENCE_MS) {
  const deadline = Date.now() + patience;
  const timeout = new Error(`Gave up waiting for ${description}`); // Made here, while the stack still shows the test.
  for (let pause = 5; ; pause = Math.min(pause * 2, 100)) {
    let lastError;
    try {
      const value = await attempt();
      if (value) return value;
    } catch (error) {
      if (error instanceof Fatal) throw error;
      lastError = error;
    }
    if (Date.now() > deadline) {
      if (lastError) timeout.message += `\n${lastError.message}`;
      throw timeout;
    }
    await sleep(pause);
  }
}

/** Tries until the assertions pass. */
export function eventually(assertions) {
  return until(async () => (await assertions(), true), 'assertions to pass');
}
