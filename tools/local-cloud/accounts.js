import { createHash, randomBytes, randomUUID } from 'node:crypto';
import { existsSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { demand } from './refusal.js';

const SESSION_SECONDS = 30 * 24 * 60 * 60;
const DOWNLOAD_SECONDS = 5 * 60;

const PEOPLE = [
  { username: 'ada', name: 'Ada Lindqvist', email: 'ada@example.com', userId: 101, customerId: 5001 },
  { username: 'ben', name: 'Ben Okafor', email: 'ben@example.com', userId: 102, customerId: 5002 },
];

const inSeconds = (seconds) => new Date(Date.now() + seconds * 1000);

// Sessions are looked up by a hash of their token, so that the file of a cloud that keeps them holds no secret.
const tokenHash = (token) => createHash('sha256').update(token).digest('hex');

/** The customers, their sessions and the download tokens handed to those. */
export class Accounts {
  all = PEOPLE.map((person) => ({ ...person, password: randomBytes(8).toString('hex') }));
  #sessions = new Map();
  #sessionsFile;
  #grants = new Map();

  /** With a file, the sessions outlive the cloud in it; the passwords are still new. */
  constructor(sessionsFile) {
    this.#sessionsFile = sessionsFile;
    if (!sessionsFile || !existsSync(sessionsFile)) return;
    for (const { hash, id, expires, username, device } of JSON.parse(readFileSync(sessionsFile, 'utf8'))) {
      const account = this.all.find((person) => person.username === username);
      const session = { hash, id, expires: new Date(expires), account, device };
      if (account && session.expires > Date.now()) this.#sessions.set(hash, session);
    }
    this.#save();
  }

  signIn(identifier, password, device) {
    const account = this.all.find(({ username, email }) => [username, email].includes(identifier));
    demand(account && account.password === password, 401, 'The username or password is incorrect.');
    const token = randomBytes(32).toString('hex');
    const session = { hash: tokenHash(token), id: randomUUID(), expires: inSeconds(SESSION_SECONDS), account, device };
    this.#sessions.set(session.hash, session);
    this.#save();
    return { ...session, token };
  }

  session(token, deviceId) {
    const session = token && this.#sessions.get(tokenHash(token));
    if (session?.expires <= Date.now()) this.#forget(session);
    demand(session?.expires > Date.now(), 401, 'Your session has expired. Sign in again.');
    demand(session.device.id === deviceId, 401, 'This session was opened on another device. Sign in again.');
    return session;
  }

  signOut(session) {
    this.#forget(session);
  }

  expireSessions() {
    this.#sessions.clear();
    this.#save();
  }

  grantDownload(file) {
    const token = `qzd_${randomBytes(32).toString('hex')}`;
    const grant = { token, file, seconds: DOWNLOAD_SECONDS, expires: inSeconds(DOWNLOAD_SECONDS) };
    this.#grants.set(token, grant);
    return grant;
  }

  grantedFile(token, name) {
    const grant = this.#grants.get(token);
    demand(grant?.expires > Date.now(), 401, 'The download token is invalid or has expired.');
    demand(grant.file.name === name, 403, 'The download token is for another package.');
    return grant.file;
  }

  expireDownloadTokens() {
    this.#grants.clear();
  }

  #forget(session) {
    this.#sessions.delete(session.hash);
    this.#save();
  }

  // Written beside and renamed over, so that a cloud stopped mid-write leaves the sessions as they were.
  #save() {
    if (!this.#sessionsFile) return;
    const sessions = [...this.#sessions.values()].map(({ hash, id, expires, account, device }) => ({
      hash,
      id,
      expires: expires.toISOString(),
      username: account.username,
      device,
    }));
    const temporary = `${this.#sessionsFile}.tmp`;
    writeFileSync(temporary, `${JSON.stringify(sessions, null, 2)}\n`, { mode: 0o600 });
    renameSync(temporary, this.#sessionsFile);
  }
}
