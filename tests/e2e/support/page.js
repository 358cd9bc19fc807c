import { writeFile } from 'node:fs/promises';
import { until } from './wait.js';

const KEYS = {
  Backspace: '\uE003',
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Escape: '\uE00C',
  Space: ' ',
  End: '\uE010',
  Home: '\uE011',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
};

/** The page in one window. Whatever names an element by a CSS selector waits for it. */
export class Page {
  #driver;
  #window;

  constructor(driver, window) {
    this.#driver = driver;
    this.#window = window;
  }

  /** Any WebDriver command of the session, for what has no method here. */
  command(method, path, body) {
    return this.#driver.command(this.#window, method, path, body);
  }

  /** Runs a function, async or not, in the page. It sees only its arguments; they and its answer travel as JSON. */
  async evaluate(script, ...args) {
    const outcome = await this.command('POST', '/execute/async', {
      script: `const [args, done] = arguments;
        (async () => (${script})(...JSON.parse(args)))()
          .then((value) => JSON.stringify({ value }))
          .catch((error) => JSON.stringify({ error: String(error?.message ?? error) }))
          .then(done);`,
      args: [JSON.stringify(args)],
    });
    const { value, error } = JSON.parse(outcome);
    if (error !== undefined) throw new Error(error);
    return value;
  }

  /** Calls a command as the page does. A rejection becomes an Error with the same text. */
  invoke(command, args = {}) {
    return this.evaluate((name, values) => window.__HOST_BRIDGE__.core.invoke(name, values), command, args);
  }

  /** Waits for an element that is displayed, or for a function to give something truthy in the page, and gives that. */
  waitFor(condition, ...args) {
    if (typeof condition === 'string') return until(() => this.isVisible(condition), `${condition} to appear`);
    return until(() => this.evaluate(condition, ...args), String(condition));
  }

  waitForGone(selector) {
    return until(async () => !(await this.isVisible(selector)), `${selector} to go`);
  }

  /** Waits until an element's text holds that text or matches that pattern, and gives the whole text. */
  waitForText(selector, wanted) {
    const matches = (text) => (wanted instanceof RegExp ? wanted.test(text) : text.includes(wanted));
    return until(async () => {
      const texts = await this.texts(selector);
      if (!texts.some(matches)) throw new Error(`It shows ${JSON.stringify(texts)}.`);
      return texts.find(matches);
    }, `${selector} to show ${wanted}`);
  }

  /** Whether any such element is displayed, without waiting. */
  isVisible(selector) {
    return this.evaluate((s) => [...document.querySelectorAll(s)].some((e) => e.getClientRects().length > 0), selector);
  }

  /** The text of every such element as the markup has it, white space collapsed, without waiting. */
  texts(selector) {
    return this.evaluate(
      (s) => [...document.querySelectorAll(s)].map((e) => e.textContent.replace(/\s+/g, ' ').trim()),
      selector,
    );
  }

  async text(selector) {
    await this.waitFor((s) => document.querySelector(s) !== null, selector);
    return (await this.texts(selector))[0];
  }

  /** A real click on the first such element that is displayed and enabled, once nothing covers it. */
  click(selector) {
    return this.#onElement(selector, (element) => this.command('POST', `${element}/click`));
  }

  /** Replaces a field's content, with real key strokes. */
  type(selector, text) {
    return this.#onElement(selector, async (element) => {
      await this.command('POST', `${element}/clear`);
      await this.command('POST', `${element}/value`, { text });
    });
  }

  /** Keys for whatever has the focus: press('Tab', 'Shift+Tab', 'Enter'). */
  async press(...chords) {
    const actions = chords.flatMap((chord) => {
      const keys = chord.split('+').map((key) => KEYS[key] ?? key);
      const strokes = (type) => keys.map((value) => ({ type, value }));
      return [...strokes('keyDown'), ...strokes('keyUp').reverse()];
    });
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  /** Waits for an alert or a confirmation, answers it and gives its text. */
  async answerDialog({ accept = true } = {}) {
    const text = await until(() => this.command('GET', '/alert/text'), 'a dialog');
    await this.command('POST', accept ? '/alert/accept' : '/alert/dismiss');
    return text;
  }

  async reload() {
    await this.command('POST', '/refresh');
  }

  async screenshot(pngFile) {
    // Without OpenGL a screenshot waits for the next painting, so keep one pixel changing.
    await this.evaluate(() => {
      const pixel = document.documentElement.appendChild(document.createElement('screenshot-pixel'));
      pixel.style = 'position: fixed; inset: 0; width: 1px; height: 1px; z-index: 99999';
      pixel.animate({ background: ['#0001', '#fff1'] }, { duration: 500, iterations: Infinity });
    });
    await writeFile(pngFile, await this.command('GET', '/screenshot'), 'base64');
    await this.evaluate(() => document.querySelector('screenshot-pixel').remove());
  }

  // The page may paint anew between finding an element and using it; then both are done again.
  async #onElement(selector, use) {
    // The driver does not scroll to an element that lies under the sticky top bar.
    const script = `const found = [...document.querySelectorAll(arguments[0])]
        .find((element) => element.getClientRects().length > 0 && !element.disabled);
      found?.scrollIntoView({ block: 'nearest' });
      return found ?? null;`;
    await until(async () => {
      const found = await this.command('POST', '/execute/sync', { script, args: [selector] });
      if (found) await use(`/element/${Object.values(found)[0]}`);
      return found;
    }, `${selector} to be usable`);
  }
}
