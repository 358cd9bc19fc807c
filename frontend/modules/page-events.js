// Modules tell each other of changes through window events, so that none has to know who listens.

export function announce(name, detail) {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

export function onAnnounced(name, handler) {
  window.addEventListener(name, (event) => handler(event.detail));
}
