#pragma once

#include "crypto/secret.h"

// Authenticated encryption. A sealed message is its ciphertext followed by its tag.
//
// Opening works in place, so that a large payload is in memory only once: it answers the front of `sealed`, which then
// holds the plaintext. When the tag does not hold, no plaintext is left there.
namespace velmora {

inline constexpr size_t XCHACHA_NONCE_SIZE = 24;
inline constexpr size_t AES_GCM_NONCE_SIZE = 12;
inline constexpr size_t TAG_SIZE = 16;

using XChaChaNonce = std::span<const uint8_t, XCHACHA_NONCE_SIZE>;
using AesGcmNonce = std::span<const uint8_t, AES_GCM_NONCE_SIZE>;

Bytes xchacha20_poly1305_seal(const SecretKey& key, XChaChaNonce nonce, ByteView plaintext, ByteView associated = {});
Result<ByteView> xchacha20_poly1305_open(
    const SecretKey& key, XChaChaNonce nonce, std::span<uint8_t> sealed, ByteView associated = {});

Result<ByteView> aes_256_gcm_open(const SecretKey& key, AesGcmNonce nonce, std::span<uint8_t> sealed);

} // namespace velmora
