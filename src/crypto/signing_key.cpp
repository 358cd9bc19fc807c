/*
 * Reads an Ed25519 public key from hexadecimal and checks signatures with it. The constructor is
 * private, so a key obtained from from_hex has passed the length and point checks.
 */
#include "crypto/signing_key.h"

#include "common/build_settings.h"
#include "crypto/sodium.h"

#include <algorithm>

namespace velmora {

Result<Ed25519PublicKey> Ed25519PublicKey::from_hex(std::string_view text)
{
    start_sodium();
    Ed25519PublicKey key;
    const auto bytes = TRY(velmora::from_hex(text).context("Embedded trusted public key is invalid hexadecimal"));
    // Must come before the point check, which reads 32 bytes whatever the size of the buffer.
    if (bytes.size() != key.bytes_.size())
        return fail("Embedded Ed25519 public key must contain exactly 32 bytes.");
    if (crypto_core_ed25519_is_valid_point(bytes.data()) != 1)
        return fail("Embedded Ed25519 public key is invalid: not a point of the signing group");
    std::ranges::copy(bytes, key.bytes_.begin());
    return key;
}

bool Ed25519PublicKey::verifies(ByteView message, ByteView signature) const
{
    // The length is compared first because libsodium takes no signature length and simply reads 64
    // bytes.
    return signature.size() == ED25519_SIGNATURE_SIZE
        && crypto_sign_verify_detached(signature.data(), message.data(), message.size(), bytes_.data()) == 0;
}

Result<Ed25519PublicKey> parse_embedded_update_public_key()
{
    return Ed25519PublicKey::from_hex(UPDATE_PUBLIC_KEY_HEX);
}

} // namespace velmora
