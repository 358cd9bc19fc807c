import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createSecureContext } from 'node:tls';

/** A throw-away certificate authority that lives in a folder of its own. */
export class Authority {
  #folder;
  #contexts = new Map();

  constructor(folder, name) {
    this.#folder = folder;
    mkdirSync(folder, { recursive: true, mode: 0o700 });
    // Keeps the system's configuration from adding extensions.
    writeFileSync(join(folder, 'empty.cnf'), '');
    this.#issue('authority', name, ['basicConstraints=critical,CA:TRUE', 'keyUsage=critical,keyCertSign']);
  }

  get certificateFile() {
    return join(this.#folder, 'authority.pem');
  }

  /** The TLS identity of a server for that host. */
  contextFor(host) {
    if (!this.#contexts.has(host)) {
      const extensions = [`subjectAltName=DNS:${host}`, 'extendedKeyUsage=serverAuth'];
      this.#issue('server', 'Local cloud', extensions, ['-CA', 'authority.pem', '-CAkey', 'authority.key']);
      const read = (name) => readFileSync(join(this.#folder, name));
      this.#contexts.set(host, createSecureContext({ key: read('server.key'), cert: read('server.pem') }));
    }
    return this.#contexts.get(host);
  }

  #issue(file, name, extensions, issuer = []) {
    const args = [
      ...['req', '-x509', '-config', 'empty.cnf', '-days', '30', '-subj', `/CN=${name}`],
      ...['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-noenc'],
      ...['-keyout', `${file}.key`, '-out', `${file}.pem`],
      ...extensions.flatMap((extension) => ['-addext', extension]),
      ...issuer,
    ];
    execFileSync('openssl', args, { cwd: this.#folder, stdio: 'pipe' });
  }
}
