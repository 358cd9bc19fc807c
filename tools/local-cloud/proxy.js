import { once } from 'node:events';
import { createServer } from 'node:http';
import { TLSSocket } from 'node:tls';

/** An HTTP proxy on loopback that ends every CONNECT tunnel itself instead of passing it on. */
export class Proxy {
  port = 0;
  #server;
  #sockets = new Set();

  /** `contextFor(host)` gives the TLS identity for a tunnel; `handle` gets every request, tunnelled or not. */
  constructor(contextFor, handle) {
    this.#server = createServer({ requestTimeout: 0 }, handle);
    this.#server.on('connection', (socket) => {
      this.#sockets.add(socket);
      socket.on('close', () => this.#sockets.delete(socket));
      socket.on('error', () => socket.destroy());
    });
    this.#server.on('connect', (request, socket) => {
      const host = request.url.match(/^([a-z0-9.-]+):\d+$/)?.[1];
      if (!host) return socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
      const secureContext = contextFor(host);
      socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
      this.#server.emit('connection', new TLSSocket(socket, { isServer: true, secureContext }));
    });
  }

  /** Takes a free port the first time and the same one again after `close`. */
  async open() {
    if (this.#server.listening) return;
    await once(this.#server.listen(this.port, '127.0.0.1'), 'listening');
    this.port = this.#server.address().port;
  }

  async close() {
    if (!this.#server.listening) return;
    const closed = new Promise((resolve) => this.#server.close(resolve));
    for (const socket of this.#sockets) socket.destroy();
    await closed;
  }
}
