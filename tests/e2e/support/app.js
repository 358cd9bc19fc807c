import assert from 'node:assert/strict';
import { Page } from './page.js';
import { until } from './wait.js';

/** One run of the program. As a Page it is the page of window "main". */
export class App extends Page {
  #driver;

  constructor(desktop, process, driver, mainWindow) {
    super(driver, mainWindow);
    this.desktop = desktop;
    this.process = process;
    this.#driver = driver;
  }

  get cloud() {
    return this.desktop.cloud;
  }

  get screen() {
    return this.desktop.screen;
  }

  /** Waits for the window of that product key, and gives its Page once that has loaded. */
  productPage(key) {
    const isProduct = (host) => location.host === host && document.readyState === 'complete';
    return until(async () => {
      for (const window of await this.#driver.command(null, 'GET', '/window/handles')) {
        const page = new Page(this.#driver, window);
        if (await page.evaluate(isProduct, `product-${key}`)) return page;
      }
    }, `the page of ${key}`);
  }

  /** Uncaught exceptions, failed loads and console.error calls of all its pages so far. */
  consoleErrors() {
    return this.process.stderr.split('\n').filter((line) => /CONSOLE (\w+ )?ERROR/.test(line));
  }

  /** Resizes the window from outside, and waits until the page has that size. */
  async resize(width, height) {
    await this.screen.place('main', { width, height });
    await this.waitFor((w, h) => innerWidth === w && innerHeight === h, width, height);
  }

  /** Closes window "main" as the user would, and waits for the program to end well. */
  async quit() {
    await this.screen.close('main');
    assert.equal(await this.exited(), 0);
  }

  /** Quits, and gives the next run in the same home. */
  async restart(args) {
    await this.quit();
    return this.desktop.start(args);
  }

  kill() {
    return this.process.kill();
  }

  exited() {
    return this.process.exited();
  }
}
