// Turns a release's files into a package. Every packer gives the package as chunks.

import { createPublicKey, diffieHellman, generateKeyPairSync, hkdfSync, randomBytes, sign } from 'node:crypto';
import { bytesOf, sha256 } from './bytes.js';
import { aes256Gcm, xchacha20Poly1305 } from './ciphers.js';
import { zip } from './zip.js';

const X25519_DER_PREFIX = Buffer.from('302a300506032b656e032100', 'hex');

const jsonEntry = (value) => [Buffer.from(JSON.stringify(value, null, 2))];

export const signHex = (key, message) => sign(null, Buffer.from(message), key).toString('hex');

function wrapContentKey(contentKey, recipientHex) {
  const recipient = Buffer.from(recipientHex, 'hex');
  const publicKey = createPublicKey({
    key: Buffer.concat([X25519_DER_PREFIX, recipient]),
    format: 'der',
    type: 'spki',
  });
  const pair = generateKeyPairSync('x25519');
  const ephemeral = pair.publicKey.export({ format: 'der', type: 'spki' }).subarray(X25519_DER_PREFIX.length);
  const shared = diffieHellman({ privateKey: pair.privateKey, publicKey });
  const wrapKey = Buffer.from(hkdfSync('sha256', shared, Buffer.concat([ephemeral, recipient]), 'QZP2 key wrap', 32));
  const nonce = randomBytes(24);
  return {
    key_wrap_algorithm: 'X25519-HKDF-SHA256-XChaCha20-Poly1305',
    recipient_public_key_hex: recipientHex,
    ephemeral_public_key_hex: ephemeral.toString('hex'),
    wrapped_key_nonce_hex: nonce.toString('hex'),
    wrapped_key_ciphertext_hex: Buffer.concat(xchacha20Poly1305(wrapKey, nonce, [contentKey])).toString('hex'),
  };
}

function packCurrentGeneration({ identity, files, contentKey, signingKey }, recipientHex) {
  const inner = zip(files);
  const nonce = randomBytes(24);
  const payload = xchacha20Poly1305(contentKey, nonce, inner);
  const envelope = jsonEntry({
    encryption_algorithm: 'XChaCha20-Poly1305',
    ...wrapContentKey(contentKey, recipientHex),
    payload_nonce_hex: nonce.toString('hex'),
    plaintext_sha256: sha256(inner),
    ciphertext_sha256: sha256(payload),
    product_id: identity.productId,
    version: identity.version,
    release: identity.release,
  });
  const { productId, productName, version, release, channel } = identity;
  const signed = { schemaVersion: 2, runtimeApiVersion: 1, productId, productName, version, release, channel };
  const signature = signHex(signingKey, ['QZP2', sha256(envelope), ...Object.values(signed)].join('\n'));
  return zip({
    'envelope.json': envelope,
    'payload.bin': payload,
    'signature.json': jsonEntry({ ...signed, signature }),
  });
}

function packFirstGeneration({ identity, files, contentKey, signingKey, nativeModule }) {
  const signatureEntry = (label, chunks) => [Buffer.from(signHex(signingKey, `${label}\n${sha256(chunks)}`))];
  const nonce = randomBytes(12);
  const payload = [Buffer.from('QZP1'), nonce, ...aes256Gcm(contentKey, nonce, files['index.html'])];
  const module = nativeModule && [bytesOf(nativeModule)];
  const contract = jsonEntry({
    schemaVersion: 1,
    ...identity,
    minimumPlatformVersion: '2.0.0',
    runtimeApiVersion: 1,
    payload: { file: 'payload.qzp', format: 'qzp1', encryption: 'AES-256-GCM', sha256: sha256(payload) },
    nativeModule: module && {
      file: 'engine.dll',
      moduleSignature: 'engine.sig',
      engineVersion: identity.version,
      abiVersion: 1,
      sha256: sha256(module),
    },
    packageSignature: 'package.sig',
  });
  return zip({
    'product.json': contract,
    'package.sig': signatureEntry('QZP1', contract),
    'payload.qzp': payload,
    ...(module && { 'engine.dll': module, 'engine.sig': signatureEntry('QZP1-MODULE', module) }),
  });
}

export const PACKERS = {
  current: packCurrentGeneration,
  first: packFirstGeneration,
  plain: ({ files }) => zip(files),
};
