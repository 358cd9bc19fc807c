import { execFile } from 'node:child_process';
import { closeSync, fstatSync, openSync, readSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { Child } from './child.js';
import { until } from './wait.js';

const execute = promisify(execFile);

const WIDTH = 1920;
const HEIGHT = 1200;

/** A virtual screen with a window manager: the windows as the user sees and handles them. */
export class Screen {
  #children = [];
  #env;
  #frameBuffer;

  async start(folder, env) {
    this.#frameBuffer = join(folder, 'Xvfb_screen0');
    const options = `-displayfd 1 -screen 0 ${WIDTH}x${HEIGHT}x24 -nolisten tcp -noreset -fbdir`.split(' ');
    const server = this.#spawn('Xvfb', [...options, folder], env);
    const [, number] = await until(() => server.stdout.match(/^(\d+)\n/), 'Xvfb to start');
    this.display = `:${number}`;
    this.#env = { ...env, DISPLAY: this.display };
    const manager = this.#spawn('openbox', ['--sm-disable', '--startup', 'echo ready'], this.#env);
    await until(() => manager.stdout.includes('ready'), 'openbox to start');
  }

  async stop() {
    // Asked politely, Xvfb removes its socket.
    for (const child of this.#children.reverse()) await child.dispose('SIGTERM');
  }

  /**
   * The windows that are shown or minimised, each as { id, label, title, x, y, width, height, maximized, minimized,
   * onTop, focused }. The position is the frame's; the size, and the position in `content`, are the content's.
   */
  async windows() {
    const root = await this.#run('xprop', '-root', '_NET_CLIENT_LIST', '_NET_ACTIVE_WINDOW');
    const [listed, active] = root.split('\n').map((line) => line.match(/0x[0-9a-f]+/g) ?? []);
    // One may close while it is being asked.
    const windows = await Promise.all(listed.map((id) => this.#describe(id, active[0]).catch(() => null)));
    return windows.filter(Boolean);
  }

  /** Waits for the window of that label ("main", "product-<key>") or title. */
  window(name = 'main') {
    const find = async () => (await this.windows()).find(({ label, title }) => label === name || title === name);
    return until(find, `the window ${name}`);
  }

  /** Part of one line of the screen, four bytes a pixel. */
  pixels(x, y, width) {
    const file = openSync(this.#frameBuffer);
    const line = Buffer.alloc(4 * width);
    const header = fstatSync(file).size - 4 * WIDTH * HEIGHT;
    readSync(file, line, { position: header + 4 * (y * WIDTH + x) });
    closeSync(file);
    return line;
  }

  /** As with the button in its title bar. */
  close(name) {
    return this.#manage(name, '-c');
  }

  place(name, { x = -1, y = -1, width = -1, height = -1 }) {
    return this.#manage(name, '-r', '-e', `0,${x},${y},${width},${height}`);
  }

  maximize(name) {
    return this.#manage(name, '-r', '-b', 'add,maximized_vert,maximized_horz');
  }

  async minimize(name) {
    await this.#run('xdotool', 'windowminimize', (await this.window(name)).id);
  }

  /** Real key strokes, for what is not a page. A line feed is the Return key. */
  async type(name, text) {
    await until(async () => (await this.window(name)).focused, `the focus in ${name}`);
    await this.#run('xdotool', 'type', text.replaceAll('\n', '\r'));
  }

  /** As `type`, by the names of X11: "Escape", "ctrl+l". */
  async press(name, ...keys) {
    await until(async () => (await this.window(name)).focused, `the focus in ${name}`);
    await this.#run('xdotool', 'key', ...keys);
  }

  /** Enters a path in the file dialog of that title, and waits until the dialog has gone. */
  async pickFile(title, path) {
    await this.press(title, 'ctrl+l');
    await this.type(title, path);
    // The dialog ignores Return until it has looked the name up.
    await until(async () => {
      if (!(await this.windows()).some((window) => window.title === title)) return true;
      await this.#run('xdotool', 'key', 'Return');
    }, `${title} to close`);
  }

  async #manage(name, action, ...args) {
    await this.#run('wmctrl', '-i', action, (await this.window(name)).id, ...args);
  }

  async #describe(id, activeId) {
    const names = ['WM_WINDOW_ROLE', '_NET_WM_NAME', '_NET_WM_STATE', '_NET_FRAME_EXTENTS'];
    const [properties, geometry] = await Promise.all([
      this.#run('xprop', '-notype', '-id', id, ...names),
      this.#run('xwininfo', '-id', id),
    ]);
    const property = (name) => properties.match(new RegExp(`^${name} = "?(.*?)"?$`, 'm'))?.[1] ?? '';
    const measure = (name) => Number(geometry.match(new RegExp(`${name}: +(-?\\d+)`))[1]);
    const [left, , top] = property('_NET_FRAME_EXTENTS').split(', ').map(Number);
    const content = { x: measure('Absolute upper-left X'), y: measure('Absolute upper-left Y') };
    const state = property('_NET_WM_STATE');
    return {
      id,
      label: property('WM_WINDOW_ROLE'),
      title: property('_NET_WM_NAME'),
      x: content.x - left,
      y: content.y - top,
      content,
      width: measure('Width'),
      height: measure('Height'),
      maximized: state.includes('MAXIMIZED'),
      minimized: state.includes('HIDDEN'),
      onTop: state.includes('ABOVE'),
      focused: id === activeId,
    };
  }

  async #run(program, ...args) {
    return (await execute(program, args, { env: this.#env })).stdout;
  }

  #spawn(program, args, env) {
    this.#children.push(new Child(program, args, env));
    return this.#children.at(-1);
  }
}
