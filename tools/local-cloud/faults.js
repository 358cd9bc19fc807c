// Sends a reply, spoilt in the way a test asked for. The README lists the members of a fault.

import { once } from 'node:events';
import { setTimeout as sleep } from 'node:timers/promises';
import { bytesOf, repeated, sizeOf, splitAt } from './bytes.js';
import { jsonReply, refusalReply } from './routes.js';

/** The reply that the fault puts in place of the honest one, if any. */
export function substituteReply({ refuse, message, redirect, json, body, bodySize, status, headers = {} }) {
  if (refuse) return refusalReply(refuse, message ?? 'The local cloud was told to refuse.');
  if (redirect) return { status: status ?? 307, headers: { location: redirect }, chunks: [] };
  if (json !== undefined) return jsonReply(status ?? 200, json);
  if (body === undefined) return null;
  return {
    status: status ?? 200,
    headers,
    chunks: bodySize ? [...repeated(bytesOf(body), bodySize)] : [bytesOf(body)],
  };
}

function withChangedByte(chunks, position) {
  const [before, rest] = splitAt(chunks, position);
  const [[byte], after] = splitAt(rest, 1);
  return [...before, Buffer.from([byte[0] ^ 1]), ...after];
}

function spoilt(chunks, { corrupt, truncate }) {
  if (corrupt !== undefined) chunks = withChangedByte(chunks, corrupt);
  return truncate === undefined ? chunks : splitAt(chunks, truncate)[0];
}

/** The chunks in pieces of at most `size` bytes. */
function* pieces(chunks, size) {
  for (const chunk of chunks) for (let at = 0; at < chunk.length; at += size) yield chunk.subarray(at, at + size);
}

/** `stall()` gives a promise for the moment at which a stalled reply may go on. */
export async function deliver(response, reply, fault, stall) {
  const hungUp = new Promise((resolve) => response.on('close', resolve));
  // A steady rate: ten pieces a second, each sent when the bytes before it are due.
  const started = Date.now();
  let sent = 0;
  async function pace(chunk) {
    await sleep(Math.max(0, started + (sent * 1000) / fault.rate - Date.now()));
    sent += chunk.length;
  }
  async function write(chunks) {
    for (const chunk of fault.rate ? pieces(chunks, Math.max(1, Math.floor(fault.rate / 10))) : chunks) {
      if (fault.rate) await pace(chunk);
      if (response.destroyed) return;
      if (!response.write(chunk)) await Promise.race([once(response, 'drain'), hungUp]);
    }
  }

  if (fault.stall === true) await stall();
  if (fault.hangUp) return response.destroy();
  const announced = !fault.unannounced && !fault.overrun;
  response.writeHead(reply.status, { ...reply.headers, ...(announced && { 'content-length': sizeOf(reply.chunks) }) });

  const stallsInBody = typeof fault.stall === 'number';
  const [first, rest] = splitAt(spoilt(reply.chunks, fault), stallsInBody ? fault.stall : 0);
  if (stallsInBody) {
    response.flushHeaders();
    await write(first);
    await stall();
  }
  await write(rest);
  if (fault.overrun) await write(repeated(Buffer.from(' '), fault.overrun === 'endless' ? Infinity : fault.overrun));

  const { socket } = response;
  response.end(() => fault.truncate !== undefined && socket.end());
}
