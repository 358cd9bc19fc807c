// All that a product page has of the bridge: two settings of its own window. It keeps them in its own storage, and
// asks for a change with a navigation, which the window's filter carries out and cancels.
(() => {
  const ALWAYS_ON_TOP = 'qz.desktop.alwaysOnTop';
  const WINDOW_MODE = 'qz.desktop.windowMode';
  const NAVIGATION_GAP_MS = 50;

  // A navigation would cut short a page that is still loading, and of two in one tick only the last arrives.
  let turn = new Promise((resolve) => window.addEventListener('load', resolve, { once: true }));

  function request(action, value) {
    turn = turn
      .then(() => new Promise((resolve) => setTimeout(resolve, NAVIGATION_GAP_MS)))
      .then(() => location.assign(`https://qz-window-control.local/${action}?value=${encodeURIComponent(value)}`))
      .catch(console.error);
  }

  function change(key, action, value) {
    localStorage.setItem(key, value);
    request(action, value);
    return value;
  }

  const commands = {
    get_always_on_top: () => localStorage.getItem(ALWAYS_ON_TOP) === 'true',
    get_window_mode: () => localStorage.getItem(WINDOW_MODE) || 'normal',
    set_always_on_top: (args) => change(ALWAYS_ON_TOP, 'set-always-on-top', Boolean(args?.enabled)),
    set_window_mode: (args) => change(WINDOW_MODE, 'set-window-mode', String(args?.mode || 'normal').toLowerCase()),
  };

  async function invoke(command, args) {
    if (!Object.hasOwn(commands, command)) throw `Command ${command} not allowed by ACL`;
    return commands[command](args);
  }

  window.__HOST_BRIDGE__ = { core: { invoke } };
})();
