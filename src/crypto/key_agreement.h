#pragma once

#include "crypto/secret.h"

namespace velmora {

using X25519PublicKey = std::array<uint8_t, KEY_SIZE>;

X25519PublicKey x25519_public_key(const SecretKey& private_key);

// Refuses a peer key of small order, with which the secret would be all zero.
Result<SecretKey> x25519_shared_secret(const SecretKey& private_key, const X25519PublicKey& peer);

// RFC 5869. Also serves as a keyed hash.
Result<SecretKey> hkdf_sha256(ByteView key_material, ByteView salt, std::string_view info);

} // namespace velmora
