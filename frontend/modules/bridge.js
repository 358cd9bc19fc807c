// The page's only door to the back end.

function hostBridge() {
  const bridge = globalThis.__HOST_BRIDGE__;
  if (!bridge) throw new Error('The Velmora desktop runtime is unavailable. Start the Platform with scripts/run.');
  return bridge;
}

export function hasBridge() {
  return Boolean(globalThis.__HOST_BRIDGE__);
}

/** Runs a command. It rejects with the back end's bare error text; show any failure through errorText(). */
export async function invoke(command, args = {}) {
  return hostBridge().core.invoke(command, args);
}

/** Subscribes to a host event. The handler receives the event, whose `payload` is the back end's record. */
export async function listen(event, handler) {
  return hostBridge().event.listen(event, handler);
}

export function errorText(error) {
  return String(error?.message ?? error ?? '');
}
