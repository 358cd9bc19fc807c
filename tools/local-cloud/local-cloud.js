import { EventEmitter, once } from 'node:events';
import { mkdtempSync, rmSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { text } from 'node:stream/consumers';
import { Accounts } from './accounts.js';
import { Authority } from './authority.js';
import { Catalogue } from './catalogue.js';
import { grantDocument } from './documents.js';
import { deliver, substituteReply } from './faults.js';
import { Proxy } from './proxy.js';
import { replyTo, routeOf, TASKS } from './routes.js';
import { sampleProducts } from './samples.js';
import { componentOf, readBuildSettings } from './settings.js';

function jsonOrNull(body) {
  try {
    return JSON.parse(body);
  } catch {
    return null;
  }
}

async function readRequest(incoming) {
  const secure = incoming.socket.encrypted === true;
  const url = new URL(incoming.url, `${secure ? 'https' : 'http'}://${incoming.headers.host}`);
  const body = await text(incoming);
  return {
    route: routeOf(url),
    method: incoming.method,
    secure,
    url: url.href,
    host: url.hostname,
    path: url.pathname,
    query: Object.fromEntries(url.searchParams),
    headers: incoming.headers,
    headerNames: incoming.rawHeaders.filter((_, index) => index % 2 === 0),
    body,
    json: jsonOrNull(body),
  };
}

/** The maker's cloud on loopback, with the controls that tests need. The README describes each method. */
export class LocalCloud {
  #settings;
  #folder;
  #authority;
  #stranger;
  #catalogue;
  #accounts;
  #proxy = new Proxy(
    (host) => this.#contextFor(host),
    (request, response) => this.#serve(request, response).catch(() => response.destroy()),
  );
  #certificate = 'trusted';
  #faults = new Map();
  #requests = [];
  #stalls = [];
  #changes = new EventEmitter().setMaxListeners(0);

  static async start({ buildDir = process.env.VELMORA_BUILD_DIR, samples = true, folder } = {}) {
    const cloud = new LocalCloud(readBuildSettings(buildDir), folder);
    if (samples) for (const product of sampleProducts()) cloud.publishProduct(product);
    await cloud.comeBack();
    return cloud;
  }

  /** With a `folder`, the sessions are kept in it and outlive a stop; all else is new at every start. */
  constructor(settings, folder) {
    this.#settings = settings;
    this.#accounts = new Accounts(folder && join(folder, 'cloud-sessions.json'));
    this.#catalogue = new Catalogue(settings);
    this.#folder = mkdtempSync(join(tmpdir(), 'velmora-cloud-'));
    this.#authority = new Authority(join(this.#folder, 'trusted'), 'Velmora local cloud');
  }

  async stop() {
    await this.goDown();
    rmSync(this.#folder, { recursive: true, force: true });
  }

  // How to reach it

  get domain() {
    return this.#settings.domain;
  }

  get environment() {
    return { https_proxy: `http://127.0.0.1:${this.#proxy.port}`, SSL_CERT_FILE: this.#authority.certificateFile };
  }

  get urls() {
    const url = (task) =>
      `https://${this.domain}/index.php?option=${componentOf(this.#settings, task)}&task=${task}&format=json`;
    return Object.fromEntries(Object.keys(TASKS).map((task) => [task, url(task)]));
  }

  get accounts() {
    return this.#accounts.all;
  }

  get account() {
    return this.accounts[0];
  }

  // What it offers

  publishProduct(product) {
    return this.#catalogue.publishProduct(product);
  }

  publishRelease(productId, release) {
    return this.#catalogue.publishRelease(productId, release);
  }

  withdraw(productOrPackageId) {
    this.#catalogue.withdraw(productOrPackageId);
  }

  publishInstaller(installer) {
    return this.#catalogue.publishInstaller(installer);
  }

  grantDownload(packageId, publicKeyHex) {
    const release = this.#release(packageId);
    const grant = this.#accounts.grantDownload(this.#catalogue.packageFor(release, publicKeyHex));
    return grantDocument(this.#settings, release, grant, publicKeyHex);
  }

  async writePackage(packageId, publicKeyHex, path) {
    const { chunks, size, sha256 } = this.#catalogue.packageFor(this.#release(packageId), publicKeyHex);
    await writeFile(path, chunks);
    return { size, sha256 };
  }

  // What goes wrong

  fault(route, fault) {
    this.#faults.set(route, { times: Infinity, ...fault });
  }

  clearFaults() {
    this.#faults.clear();
    this.releaseStalls();
  }

  releaseStalls() {
    for (const { goOn } of this.#stalls.splice(0)) goOn();
  }

  serveCertificate(kind) {
    if (!['trusted', 'untrusted', 'other-host'].includes(kind)) throw new Error(`Unknown certificate: ${kind}`);
    this.#certificate = kind;
  }

  expireSessions() {
    this.#accounts.expireSessions();
  }

  expireDownloadTokens() {
    this.#accounts.expireDownloadTokens();
  }

  goDown() {
    return this.#proxy.close();
  }

  comeBack() {
    return this.#proxy.open();
  }

  // What it saw

  requests(route) {
    return this.#requests.filter((request) => !route || request.route === route);
  }

  clearRequests() {
    this.#requests = [];
  }

  waitForRequest(route, count = 1) {
    return this.#waitFor(() => this.requests(route)[count - 1]);
  }

  waitForStall(route) {
    return this.#waitFor(() => this.#stalls.find(({ request }) => request.route === route)?.request);
  }

  async #waitFor(find) {
    while (!find()) await once(this.#changes, 'change');
    return find();
  }

  #release(packageId) {
    const { release } = this.#catalogue.find(packageId);
    if (!release) throw new Error(`Unknown package: ${packageId}`);
    return release;
  }

  #contextFor(host) {
    if (this.#certificate === 'untrusted') {
      this.#stranger ??= new Authority(join(this.#folder, 'untrusted'), 'A stranger');
      return this.#stranger.contextFor(host);
    }
    return this.#authority.contextFor(this.#certificate === 'other-host' ? `other-${host}` : host);
  }

  #takeFault(route) {
    const fault = this.#faults.get(route);
    if (fault && --fault.times <= 0) this.#faults.delete(route);
    return fault ?? {};
  }

  #stall(request, response) {
    return new Promise((goOn) => {
      const stall = { request, goOn };
      this.#stalls.push(stall);
      response.on('close', () => (this.#stalls = this.#stalls.filter((other) => other !== stall)));
      this.#changes.emit('change');
    });
  }

  async #serve(incoming, response) {
    const request = await readRequest(incoming);
    const fault = this.#takeFault(request.route);
    const service = { settings: this.#settings, accounts: this.#accounts, catalogue: this.#catalogue };
    const reply = substituteReply(fault) ?? replyTo(request, service);
    this.#requests.push({ ...request, status: reply.status });
    this.#changes.emit('change');
    await deliver(response, reply, fault, () => this.#stall(request, response));
  }
}
