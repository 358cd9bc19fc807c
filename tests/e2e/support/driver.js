import { randomInt } from 'node:crypto';
import { once } from 'node:events';
import { request } from 'node:http';
import { connect } from 'node:net';
import { text } from 'node:stream/consumers';
import { Child } from './child.js';
import { Fatal, PATIENCE_MS, until } from './wait.js';

// Neither server can be told to pick a free port, but all of 127/8 is loopback: an address that nobody else has keeps
// parallel tests apart without a race.
function privateAddress() {
  return { host: `127.${randomInt(1, 255)}.${randomInt(256)}.${randomInt(1, 255)}`, port: randomInt(20000, 30000) };
}

async function isListening(address) {
  const socket = connect(address);
  await once(socket, 'connect');
  socket.destroy();
  return true;
}

/** WebKitWebDriver, attached to a program that the test has started itself. */
export class Driver {
  #inspector = privateAddress();
  #address = privateAddress();
  #server;
  #program;
  #session;
  #currentWindow;
  #queue = Promise.resolve();

  /** What the program must be started with. */
  get environment() {
    const { host, port } = this.#inspector;
    return { WEBKIT_INSPECTOR_SERVER: `${host}:${port}`, no_proxy: host };
  }

  /** Gives the handle of the main window. */
  async attach(program, env) {
    this.#program = program;
    const { host, port } = this.#address;
    const args = [`--host=${host}`, `--port=${port}`, `--target=${this.environment.WEBKIT_INSPECTOR_SERVER}`];
    this.#server = new Child('WebKitWebDriver', args, { ...env, no_proxy: this.#inspector.host });
    await until(() => (this.#needProgram(), isListening(this.#inspector)), 'the program to accept a driver');
    await until(() => isListening(this.#address), 'WebKitWebDriver to start');

    const alwaysMatch = { unhandledPromptBehavior: 'ignore', timeouts: { script: PATIENCE_MS } };
    const { sessionId } = await this.#send('POST', '/session', { capabilities: { alwaysMatch } });
    this.#session = `/session/${sessionId}`;
    return (this.#currentWindow = await this.#send('GET', `${this.#session}/window`));
  }

  stop() {
    return this.#server?.dispose();
  }

  /** One WebDriver command in one window (null for none). The driver has one current window, so they take turns. */
  command(window, method, path, body) {
    const answer = this.#queue.then(async () => {
      if (window && window !== this.#currentWindow) {
        await this.#send('POST', `${this.#session}/window`, { handle: window });
        this.#currentWindow = window;
      }
      return this.#send(method, this.#session + path, body);
    });
    this.#queue = answer.catch(() => {});
    return answer;
  }

  #needProgram() {
    const { running, status, stderr } = this.#program;
    if (!running) throw new Fatal(`The program has ended with ${status}.\n${stderr}`);
  }

  async #send(method, path, body) {
    this.#needProgram();
    const outgoing = request({ ...this.#address, method, path, agent: false, timeout: 2 * PATIENCE_MS });
    outgoing.on('timeout', () => outgoing.destroy(new Fatal(`WebKitWebDriver does not answer ${method} ${path}.`)));
    outgoing.end(method === 'POST' ? JSON.stringify(body ?? {}) : undefined);
    const [response] = await once(outgoing, 'response');
    const { value } = JSON.parse(await text(response));
    if (response.statusCode !== 200) throw new Error(`${value.error}: ${value.message} (${method} ${path})`);
    return value;
  }
}
