// Large contents travel as lists of buffers ("chunks"), so that half a gigabyte is never copied into one.

import { createHash } from 'node:crypto';

export const MIB = 1024 * 1024;

export const sizeOf = (chunks) => chunks.reduce((size, chunk) => size + chunk.length, 0);

export const sha256 = (chunks) =>
  chunks.reduce((hash, chunk) => hash.update(chunk), createHash('sha256')).digest('hex');

/** Bytes from a text, a buffer, or `{ base64 }` where only JSON can be sent. */
export const bytesOf = (content) => (content.base64 ? Buffer.from(content.base64, 'base64') : Buffer.from(content));

/** `size` bytes of `pattern`, over and over. */
export function* repeated(pattern, size) {
  const block = Buffer.alloc(Math.ceil(MIB / pattern.length) * pattern.length, pattern);
  for (let left = size; left > 0; left -= block.length) yield block.subarray(0, Math.min(left, block.length));
}

/** The chunks before and from a byte position. */
export function splitAt(chunks, position) {
  const before = [];
  const after = [];
  for (const chunk of chunks) {
    const cut = Math.max(0, position);
    if (cut > 0) before.push(chunk.subarray(0, cut));
    if (cut < chunk.length) after.push(chunk.subarray(cut));
    position -= chunk.length;
  }
  return [before, after];
}
