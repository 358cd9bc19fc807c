#pragma once

#include "crypto/cipher.h"
#include "crypto/key_agreement.h"
#include "records/package.h"

namespace velmora {

// The key material of envelope.json, decoded.
struct Envelope {
    X25519PublicKey recipient{};
    X25519PublicKey ephemeral{};
    std::array<uint8_t, XCHACHA_NONCE_SIZE> wrapped_key_nonce{};
    std::array<uint8_t, KEY_SIZE + TAG_SIZE> wrapped_key{};
    std::array<uint8_t, XCHACHA_NONCE_SIZE> payload_nonce{};
    std::array<uint8_t, 32> plaintext_sha256{};
};

Result<Envelope> decode_envelope(const QzpV2Envelope& record);

// Only the computer that the envelope is addressed to can.
Result<SecretKey> unwrap_content_key(const Envelope& envelope);

// In place; answers the inner ZIP.
Result<ByteView> decrypt_qzp_v2_payload(const Envelope& envelope, std::span<uint8_t> payload);

} // namespace velmora
