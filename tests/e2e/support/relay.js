// Carries connections from one network namespace to another through a Unix socket in the file system, which both see:
//
//   node relay.js FROM TO
//
// FROM and TO are each host:port or the path of a Unix socket. It listens at FROM only once TO accepts, so that
// whoever reaches FROM finds TO there too: two relays in turn are ready once the last target is.

import { once } from 'node:events';
import { connect, createServer } from 'node:net';
import { pipeline } from 'node:stream';
import { setTimeout as sleep } from 'node:timers/promises';

function address(text) {
  const [host, port] = text.split(':');
  return port ? { host, port: Number(port) } : { path: text };
}

async function accepts(target) {
  const socket = connect(target);
  try {
    await once(socket, 'connect');
    return true;
  } catch {
    return false;
  } finally {
    socket.destroy();
  }
}

const [from, to] = process.argv.slice(2).map(address);
while (!(await accepts(to))) await sleep(10);
// Either end's failure ends both.
createServer((incoming) => pipeline(incoming, connect(to), incoming, () => {})).listen(from);
