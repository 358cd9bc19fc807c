import { randomBytes, randomUUID } from 'node:crypto';
import { demand } from './refusal.js';

const SESSION_SECONDS = 30 * 24 * 60 * 60;
const DOWNLOAD_SECONDS = 5 * 60;

const PEOPLE = [
  { username: 'ada', name: 'Ada Lindqvist', email: 'ada@example.com', userId: 101, customerId: 5001 },
  { username: 'ben', name: 'Ben Okafor', email: 'ben@example.com', userId: 102, customerId: 5002 },
];

const inSeconds = (seconds) => new Date(Date.now() + seconds * 1000);

/** The customers, their sessions and the download tokens handed to those. */
export class Accounts {
  all = PEOPLE.map((person) => ({ ...person, password: randomBytes(8).toString('hex') }));
  #sessions = new Map();
  #grants = new Map();

  signIn(identifier, password, device) {
    const account = this.all.find(({ username, email }) => [username, email].includes(identifier));
    demand(account && account.password === password, 401, 'The username or password is incorrect.');
    const token = randomBytes(32).toString('hex');
    const session = { token, id: randomUUID(), expires: inSeconds(SESSION_SECONDS), account, device };
    this.#sessions.set(token, session);
    return session;
  }

  session(token, deviceId) {
    const session = this.#sessions.get(token);
    demand(session?.expires > Date.now(), 401, 'Your session has expired. Sign in again.');
    demand(session.device.id === deviceId, 401, 'This session was opened on another device. Sign in again.');
    return session;
  }

  signOut(session) {
    this.#sessions.delete(session.token);
  }

  expireSessions() {
    this.#sessions.clear();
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
}
