// Runs the assembled page's modules under Node, with the few browser globals that their logic needs.

import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const MODULES = join(process.env.VELMORA_BUILD_DIR ?? 'build/sanitizers', 'page', 'modules');

globalThis.window = new EventTarget();
globalThis.CustomEvent ??= class extends Event {
  constructor(type, { detail = null } = {}) {
    super(type);
    this.detail = detail;
  }
};

let copies = 0;

/** The module as the other modules see it. */
export function importModule(name) {
  return import(pathToFileURL(join(MODULES, name)));
}

/** A copy of the module with its own state, as at page load. What it imports stays shared. */
export function importFreshModule(name) {
  return import(`${pathToFileURL(join(MODULES, name))}?copy=${++copies}`);
}

/**
 * Stands in for the back end. `commands` maps a name to its answer, or to a function of the arguments that may throw.
 * Gives the `calls` made so far as {command, args}, and `emit` to send a host event.
 */
export function fakeBridge(commands = {}) {
  const calls = [];
  const listeners = [];
  globalThis.__HOST_BRIDGE__ = {
    core: {
      async invoke(command, args) {
        calls.push({ command, args });
        if (!(command in commands)) throw `Command ${command} not found`;
        const answer = commands[command];
        return typeof answer === 'function' ? answer(args) : answer;
      },
    },
    event: {
      async listen(event, handler) {
        const listener = { event, handler };
        listeners.push(listener);
        return () => listeners.splice(listeners.indexOf(listener), 1);
      },
    },
  };
  const emit = (event, payload) =>
    listeners.filter((listener) => listener.event === event).forEach(({ handler }) => handler({ event, payload }));
  return { calls, emit };
}

/** Makes a command of `commands` wait. `called` gives its arguments; `resolve` and `reject` end it. */
export function hold(commands, command) {
  const held = {};
  held.called = new Promise((called) => {
    commands[command] = (args) => {
      called(args);
      return new Promise((resolve, reject) => Object.assign(held, { resolve, reject }));
    };
  });
  return held;
}

/** Stands in for localStorage, and gives the Map behind it. */
export function fakeStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  const value = {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, text) => items.set(key, String(text)),
    removeItem: (key) => items.delete(key),
  };
  Object.defineProperty(globalThis, 'localStorage', { value, configurable: true });
  return items;
}

/** Collects the named page events from now on, as [name, detail]. */
export function recordEvents(...names) {
  const events = [];
  for (const name of names) window.addEventListener(name, (event) => events.push([name, event.detail]));
  return events;
}
