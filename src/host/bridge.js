// Runs in the top frame of the Platform's page before its own scripts. The host puts this run's key in.
//
// Every frame can post to the message handler, and the host cannot tell which one did. So it answers only messages
// that begin with the key, and the key never leaves this closure.
(() => {
  const INVOKE_KEY = '{invoke key}';
  const host = window.webkit.messageHandlers.host;
  const listeners = new Set();

  // The host answers every call with an error message: "+" and the reply's JSON, or "-" and the rejection's text as
  // JSON. Only a message without a sign comes from WebKit itself.
  function answerOf(error) {
    const sign = error?.message?.[0];
    if (sign !== '+' && sign !== '-') throw error;
    const value = JSON.parse(error.message.slice(1));
    if (sign === '-') throw value;
    return value;
  }

  async function invoke(command, args = {}) {
    const isBytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    return host.postMessage(`${INVOKE_KEY}\n${isBytes ? '' : JSON.stringify(args)}\n${command}`).catch(answerOf);
  }

  // Resolves to a function that ends the subscription.
  async function listen(event, handler) {
    const listener = { event, handler };
    listeners.add(listener);
    await invoke('plugin:event|listen', { event });
    return () => void listeners.delete(listener);
  }

  function deliver(event, payload) {
    for (const listener of listeners) {
      // Each in a microtask of its own, so that one handler's exception does not rob the others.
      if (listener.event === event) queueMicrotask(() => listener.handler({ event, payload: JSON.parse(payload) }));
    }
  }

  window.__HOST_BRIDGE__ = {
    core: { invoke },
    event: { listen },
    dialog: { open: (options = {}) => invoke('plugin:dialog|open', { options }) },
    fs: { stat: (path) => invoke('plugin:fs|stat', { path }) },
  };
  Object.defineProperty(window, '__HOST_DELIVER__', { value: deliver });
})();
