// The eight tasks and the two downloads. A task gives a JSON value, a download a file; both refuse by throwing.

import * as documents from './documents.js';
import { demand } from './refusal.js';
import { componentOf } from './settings.js';

const bearerToken = ({ headers }) => headers.authorization?.match(/^Bearer (\S+)$/)?.[1];
const fileName = ({ path }) => decodeURIComponent(path.split('/').pop());
const sessionOf = (accounts, request) => accounts.session(bearerToken(request), request.headers['x-qz-device-id']);

function clientBody({ headers, json }) {
  demand(headers['content-type'] === 'application/json' && json, 400, 'The request body must be JSON.');
  demand(json.client_id && json.client_id === headers['x-qz-client-id'], 400, 'The client is not identified.');
  demand(json.protocol_version === '1.0', 400, 'The protocol version is not supported.');
  return json;
}

function deliveryKey(request) {
  const key = request.headers['x-qz-delivery-public-key'];
  const identity = clientBody(request).delivery_identity;
  const agree = identity?.algorithm === 'X25519' && identity.public_key_hex === key;
  demand(agree && /^[0-9a-f]{64}$/.test(key), 400, 'The delivery identity is missing or invalid.');
  return key;
}

function health() {
  return { success: true, data: { status: 'ok', api_version: '1.0', server_time: new Date().toISOString() } };
}

function signIn(request, { accounts }) {
  const body = clientBody(request);
  const device = { id: body.device?.device_id, publicKeyHex: deliveryKey(request) };
  demand(device.id, 400, 'The device is not identified.');
  const session = accounts.signIn(body.username_or_email, body.password, device);
  return { success: true, data: { ...documents.sessionDocument(session), desktop_session_token: session.token } };
}

function validateSession(request, { accounts }) {
  const session = sessionOf(accounts, request);
  session.device.publicKeyHex = deliveryKey(request);
  return { success: true, data: documents.sessionDocument(session) };
}

function signOut(request, { accounts }) {
  clientBody(request);
  accounts.signOut(sessionOf(accounts, request));
  return { success: true };
}

function manifest(request, { accounts, catalogue, settings }) {
  const { account, device } = sessionOf(accounts, request);
  const describe = (release) =>
    documents.releaseDocument(settings, release, catalogue.packageFor(release, device.publicKeyHex));
  const products = [...catalogue.products.values()]
    .filter((product) => product.owners.includes(account.username))
    .map((product) => ({ ...product.listing, releases: product.releases.map(describe) }));
  return { success: true, manifest: { manifestVersion: 2, generatedAt: new Date().toISOString(), products } };
}

function publicProducts(request, { catalogue, settings }) {
  const products = [...catalogue.products.values()]
    .filter((product) => product.listing.visibility === 'PUBLIC')
    .map((product) => documents.publicProductDocument(settings, product));
  return { success: true, data: { products } };
}

function createDownload(request, { accounts, catalogue, settings }) {
  const { account } = sessionOf(accounts, request);
  const key = deliveryKey(request);
  const { product, release } = catalogue.find(request.json.package_id);
  const found = release && release.revision === request.json.revision && product.listing.id === request.json.product_id;
  demand(found, 404, 'The requested release was not found.');
  demand(product.owners.includes(account.username), 403, 'Your account is not entitled to this product.');
  const grant = accounts.grantDownload(catalogue.packageFor(release, key));
  return { success: true, download: documents.grantDocument(settings, release, grant, key) };
}

function platformRelease({ query }, { catalogue, settings }) {
  const installer = catalogue.installers.find(({ channel }) => !channel || channel === query.channel);
  const update = installer
    ? documents.installerDocument(settings, installer)
    : { latestVersion: query.current_version };
  return { success: true, data: { update: { channel: query.channel, ...update } } };
}

function downloadPackage(request, { accounts }) {
  return accounts.grantedFile(bearerToken(request), fileName(request));
}

function downloadInstaller(request, { catalogue }) {
  const installer = catalogue.installers.find(({ file }) => file.name === fileName(request));
  demand(installer, 404, 'There is no such installer.');
  return installer.file;
}

export const TASKS = {
  'api.health': { method: 'GET', handle: health },
  'desktop.login': { method: 'POST', handle: signIn },
  'desktop.session': { method: 'POST', handle: validateSession },
  'desktop.logout': { method: 'POST', handle: signOut },
  'api.platformManifest': { method: 'GET', handle: manifest },
  'api.velmoraProducts': { method: 'GET', handle: publicProducts },
  'api.createPackageDownload': { method: 'POST', handle: createDownload },
  'api.publicPlatformReleaseCatalog': { method: 'GET', handle: platformRelease },
};

const DOWNLOADS = {
  package: { prefix: documents.PACKAGE_PATH, handle: downloadPackage },
  installer: { prefix: documents.INSTALLER_PATH, handle: downloadInstaller },
};

/** The name of the task or download that a URL addresses; for anything else its path. */
export function routeOf({ pathname, searchParams }) {
  if (pathname === '/index.php' && searchParams.has('task')) return searchParams.get('task');
  return Object.keys(DOWNLOADS).find((name) => pathname.startsWith(DOWNLOADS[name].prefix)) ?? pathname;
}

export function jsonReply(status, value) {
  return { status, headers: { 'content-type': 'application/json' }, chunks: [Buffer.from(JSON.stringify(value))] };
}

export const refusalReply = (status, message) => jsonReply(status, { success: false, error: { message } });

function dispatch(request, service) {
  const { route, method, query } = request;
  demand(request.secure, 403, 'The cloud speaks HTTPS only.');
  if (Object.hasOwn(DOWNLOADS, route)) {
    const { chunks } = DOWNLOADS[route].handle(request, service);
    return { status: 200, headers: { 'content-type': 'application/octet-stream' }, chunks };
  }
  demand(Object.hasOwn(TASKS, route) && query.option === componentOf(service.settings, route), 404, 'Unknown task.');
  demand(query.format === 'json', 406, 'Only the JSON format is offered.');
  demand(method === TASKS[route].method, 405, `This task takes ${TASKS[route].method}.`);
  return jsonReply(200, TASKS[route].handle(request, service));
}

/** The cloud's honest reply: `{ status, headers, chunks }`. */
export function replyTo(request, service) {
  try {
    return dispatch(request, service);
  } catch (error) {
    return refusalReply(error.status ?? 500, error.message);
  }
}
