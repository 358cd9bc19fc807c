import { createCipheriv } from 'node:crypto';

const CHACHA_CONSTANT = Buffer.from('expand 32-byte k');

/**
 * HChaCha20, which Node lacks. A ChaCha20 block is the permuted state plus the initial state, so subtracting the
 * initial words from the first and last row leaves the subkey.
 */
function hchacha20(key, nonce) {
  const block = createCipheriv('chacha20', key, nonce).update(Buffer.alloc(64));
  const mixed = Buffer.concat([block.subarray(0, 16), block.subarray(48)]);
  const initial = Buffer.concat([CHACHA_CONSTANT, nonce]);
  const subkey = Buffer.alloc(32);
  for (let i = 0; i < 32; i += 4) subkey.writeUInt32LE((mixed.readUInt32LE(i) - initial.readUInt32LE(i)) >>> 0, i);
  return subkey;
}

function seal(algorithm, key, nonce, chunks) {
  const cipher = createCipheriv(algorithm, key, nonce, { authTagLength: 16 });
  return [...chunks.map((chunk) => cipher.update(chunk)), cipher.final(), cipher.getAuthTag()];
}

export function xchacha20Poly1305(key, nonce, chunks) {
  const shortNonce = Buffer.concat([Buffer.alloc(4), nonce.subarray(16)]);
  return seal('chacha20-poly1305', hchacha20(key, nonce.subarray(0, 16)), shortNonce, chunks);
}

export function aes256Gcm(key, nonce, chunks) {
  return seal('aes-256-gcm', key, nonce, chunks);
}
