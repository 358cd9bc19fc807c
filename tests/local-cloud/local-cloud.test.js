// The program's own tests prove that the two sides agree. These prove, with curl as the client, that the local cloud
// really checks and really misbehaves, so that those tests can fail.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { createHash, generateKeyPairSync } from 'node:crypto';
import { once } from 'node:events';
import { setTimeout as sleep } from 'node:timers/promises';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { xchacha20Poly1305 } from '../../tools/local-cloud/ciphers.js';
import { LocalCloud } from '../../tools/local-cloud/local-cloud.js';

const CURL = { cannotConnect: 7, partialFile: 18, badCertificate: 60 };

const newDeviceKey = () =>
  generateKeyPairSync('x25519').publicKey.export({ format: 'der', type: 'spki' }).subarray(-32).toString('hex');
const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');

async function startCloud(t) {
  const cloud = await LocalCloud.start();
  t.after(() => cloud.stop());
  return cloud;
}

function curl({ environment }, url, { headers = {}, body, insecure = false } = {}) {
  const args = ['--silent', '--write-out', '%{stderr}%{http_code}', '--cacert', environment.SSL_CERT_FILE, url];
  if (insecure) args.push('--insecure');
  for (const [name, value] of Object.entries(headers)) args.push('--header', `${name}: ${value}`);
  if (body) args.push('--json', JSON.stringify(body));
  const options = { env: { PATH: process.env.PATH, ...environment }, encoding: 'buffer' };
  return new Promise((resolve) => {
    execFile('curl', args, options, (error, bytes, status) =>
      resolve({ exit: error?.code ?? 0, status: Number(status), bytes, json: () => JSON.parse(bytes) }),
    );
  });
}

function post(cloud, task, { key, token, deviceId = 'desk' }, members) {
  return curl(cloud, cloud.urls[task], {
    headers: {
      Authorization: `Bearer ${token}`,
      'X-QZ-Device-ID': deviceId,
      'X-QZ-Client-ID': 'test',
      'X-QZ-Delivery-Public-Key': key,
    },
    body: {
      client_id: 'test',
      protocol_version: '1.0',
      delivery_identity: { algorithm: 'X25519', public_key_hex: key },
      device: { device_id: deviceId },
      ...members,
    },
  });
}

async function signIn(cloud, { username, password }) {
  const key = newDeviceKey();
  const reply = await post(cloud, 'desktop.login', { key }, { username_or_email: username, password });
  return { key, status: reply.status, token: reply.json().data?.desktop_session_token };
}

const download = (cloud, { url, token }) => curl(cloud, url, { headers: { Authorization: `Bearer ${token}` } });

test('a session needs its password and its device, and ends with sign-out or expiry', async (t) => {
  const cloud = await startCloud(t);
  const validate = async (session) => (await post(cloud, 'desktop.session', session)).status;
  assert.equal((await signIn(cloud, { ...cloud.account, password: cloud.accounts[1].password })).status, 401);

  const [first, second] = [await signIn(cloud, cloud.account), await signIn(cloud, cloud.account)];
  assert.equal(await validate({ ...first, deviceId: 'laptop' }), 401);
  await post(cloud, 'desktop.logout', first);
  assert.deepEqual([await validate(first), await validate(second)], [401, 200]);
  cloud.expireSessions();
  assert.equal(await validate(second), 401);
});

test('a cloud with a folder keeps its sessions across starts, as hashes, until they end', async (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'velmora-cloud-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const file = join(folder, 'cloud-sessions.json');
  const startIn = async () => {
    const cloud = await LocalCloud.start({ folder });
    t.after(() => cloud.stop());
    return cloud;
  };
  const validate = async (cloud, session) => (await post(cloud, 'desktop.session', session)).status;

  const first = await startIn();
  const [kept, signedOut] = [await signIn(first, first.account), await signIn(first, first.account)];
  await post(first, 'desktop.logout', signedOut);
  await first.stop();
  assert.equal(statSync(file).mode & 0o777, 0o600);
  const stored = readFileSync(file, 'utf8');
  assert.ok(![kept.token, signedOut.token].some((token) => stored.includes(token)));
  assert.deepEqual(
    JSON.parse(stored).map(({ hash }) => hash),
    [digest(kept.token)],
  );

  const second = await startIn();
  assert.deepEqual([await validate(second, kept), await validate(second, signedOut)], [200, 401]);
  second.expireSessions();
  await second.stop();

  const third = await startIn();
  assert.equal(await validate(third, kept), 401);
  assert.deepEqual(JSON.parse(readFileSync(file, 'utf8')), []);
});

test('a package goes only to its owners, and only against its own token', async (t) => {
  const cloud = await startCloud(t);
  const session = await signIn(cloud, cloud.account);
  const ask = (id) =>
    post(cloud, 'api.createPackageDownload', session, { product_id: id, package_id: `${id}-r1`, revision: 1 });
  assert.equal((await ask('star-chart')).status, 403);

  const grant = (await ask('zenlo')).json().download;
  const { bytes } = await download(cloud, grant);
  assert.equal(digest(bytes), grant.sha256);
  assert.ok(bytes.includes(session.key) && !bytes.includes('<html'));

  assert.equal((await download(cloud, { ...grant, token: session.token })).status, 401);
  assert.equal((await download(cloud, { ...grant, url: grant.url.replace('r1', 'r2') })).status, 403);
  cloud.expireDownloadTokens();
  assert.equal((await download(cloud, grant)).status, 401);
});

test('faults spoil a download as they say', async (t) => {
  const cloud = await startCloud(t);
  const grant = cloud.grantDownload('zenlo-r1', newDeviceKey());
  const cases = [
    [{ refuse: 503 }, { status: 503 }],
    [{ redirect: 'https://elsewhere.example/' }, { status: 307 }],
    [{ body: 'ab', bodySize: 5 }, { size: 5 }],
    [{ truncate: 100 }, { exit: CURL.partialFile, size: 100 }],
    [
      { truncate: 100, unannounced: true },
      { exit: 0, size: 100 },
    ],
    [{ overrun: 7 }, { exit: 0, size: grant.size + 7 }],
    [{ corrupt: 50 }, { size: grant.size, intact: false }],
    [{}, { intact: true }],
  ];
  for (const [fault, expected] of cases) {
    cloud.fault('package', { ...fault, times: 1 });
    const { exit, status, bytes } = await download(cloud, grant);
    const seen = { exit, status, size: bytes.length, intact: digest(bytes) === grant.sha256 };
    assert.deepEqual(seen, { ...seen, ...expected }, JSON.stringify(fault));
  }

  cloud.fault('package', { stall: 100 });
  const stalled = download(cloud, grant);
  await cloud.waitForStall('package');
  cloud.releaseStalls();
  assert.equal(digest((await stalled).bytes), grant.sha256);

  // Ten pieces, the last sent once nine tenths of a second have passed.
  cloud.fault('package', { rate: grant.size, times: 1 });
  const started = Date.now();
  assert.equal(digest((await download(cloud, grant)).bytes), grant.sha256);
  assert.ok(Date.now() - started >= 850);
});

test('bad certificates and an outage let no request through', async (t) => {
  const cloud = await startCloud(t);
  const probe = async () => (await curl(cloud, cloud.urls['api.health'])).exit;
  for (const kind of ['untrusted', 'other-host']) {
    cloud.serveCertificate(kind);
    assert.equal(await probe(), CURL.badCertificate, kind);
  }
  cloud.serveCertificate('trusted');
  await cloud.goDown();
  assert.equal(await probe(), CURL.cannotConnect);
  assert.deepEqual(cloud.requests(), []);

  await cloud.comeBack();
  assert.equal(await probe(), 0);
  assert.equal(cloud.requests('api.health').length, 1);

  // A client that checks nothing gets through, so a test that finds no request has seen its client refuse.
  for (const kind of ['untrusted', 'other-host']) {
    cloud.serveCertificate(kind);
    assert.equal((await curl(cloud, cloud.urls['api.health'], { insecure: true })).exit, 0, kind);
  }
  assert.equal(cloud.requests('api.health').length, 3);
});

test('the child process takes commands and cleans up when its input ends, also in the middle of a wait', async () => {
  const main = fileURLToPath(new URL('../../tools/local-cloud/main.js', import.meta.url));
  const child = spawn(process.execPath, [main], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const read = async () => JSON.parse((await lines.next()).value);
  const send = (command, ...args) => child.stdin.write(`${JSON.stringify({ command, args })}\n`);

  const cloud = await read();
  send('fault', 'api.health', { refuse: 418 });
  send('explode');
  assert.deepEqual([(await read()).ok, (await read()).ok], [true, false]);
  assert.equal((await curl(cloud, cloud.urls['api.health'])).status, 418);

  send('waitForStall', 'package');
  child.stdin.end();
  assert.deepEqual(await once(child, 'exit'), [0, null]);
  assert.ok(!existsSync(cloud.environment.SSL_CERT_FILE));
});

test('XChaCha20-Poly1305 gives the published ciphertext', () => {
  const counting = (from, length) => Buffer.from(Array.from({ length }, (_, index) => from + index));
  const [ciphertext] = xchacha20Poly1305(counting(0x80, 32), counting(0x40, 24), [Buffer.from('Ladies and Gentl')]);
  assert.equal(ciphertext.toString('hex'), 'bd6d179d3e83d43b9576579493c0e939');
});

test('scripts/run says why the program ended early, such as that the display cannot be opened', async (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'velmora-run-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const program = join(folder, 'program');
  writeFileSync(program, '#!/bin/sh\necho starting\necho "error: cannot open the display" >&2\nexit 3\n', {
    mode: 0o755,
  });
  const run = fileURLToPath(new URL('../../tools/local-cloud/run.js', import.meta.url));
  const home = join(folder, 'home');
  const child = spawn(process.execPath, [run, process.env.VELMORA_BUILD_DIR, folder, program], { stdio: 'pipe' });
  let said = '';
  child.stderr.on('data', (bytes) => (said += bytes));
  assert.deepEqual(await once(child, 'exit'), [3, null]);
  assert.equal(said, `The program ended with 3: error: cannot open the display\nSee ${join(home, 'program.log')}.\n`);
});

test('scripts/run keeps a sign-in across its restarts, with new passwords', async (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'velmora-run-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const program = join(folder, 'program');
  const told = join(folder, 'home', 'environment');
  writeFileSync(
    program,
    '#!/bin/sh\nenv >"$HOME/environment.tmp"\nmv "$HOME/environment.tmp" "$HOME/environment"\nexec sleep 600\n',
    {
      mode: 0o755,
    },
  );
  const run = fileURLToPath(new URL('../../tools/local-cloud/run.js', import.meta.url));
  const { urls } = await startCloud(t);

  const start = async () => {
    rmSync(told, { force: true });
    const child = spawn(process.execPath, [run, process.env.VELMORA_BUILD_DIR, folder, program], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    t.after(() => child.kill());
    let said = '';
    child.stdout.on('data', (bytes) => (said += bytes));
    for (const deadline = Date.now() + 30_000; !existsSync(told) || !/password: \S+/.test(said); await sleep(20)) {
      assert.ok(Date.now() < deadline, 'scripts/run did not start the program');
    }
    const variables = Object.fromEntries(
      readFileSync(told, 'utf8')
        .split('\n')
        .map((line) => line.split(/=(.*)/s)),
    );
    const [, username, password] = /username: (\S+)\s+password: (\S+)/.exec(said);
    const environment = { https_proxy: variables.https_proxy, SSL_CERT_FILE: variables.SSL_CERT_FILE };
    return { child, cloud: { environment, urls }, account: { username, password } };
  };
  const stop = async ({ child }) => {
    child.kill('SIGINT');
    await once(child, 'exit');
  };

  const first = await start();
  const session = await signIn(first.cloud, first.account);
  assert.equal(session.status, 200);
  await stop(first);

  const second = await start();
  assert.notEqual(second.account.password, first.account.password);
  assert.equal((await post(second.cloud, 'desktop.session', session)).status, 200);
  await stop(second);
});
