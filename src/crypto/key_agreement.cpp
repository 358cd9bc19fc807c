/*
 * Computes X25519 public keys and shared secrets with libsodium, and derives 32-byte keys with
 * OpenSSL's HKDF. Secret results are SecretKey objects, which wipe themselves. The steps are
 * independent: a caller who wants a key derived from a shared secret passes its bytes to
 * hkdf_sha256.
 */
#include "crypto/key_agreement.h"

#include "common/handle.h"
#include "crypto/sodium.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>

namespace velmora {

X25519PublicKey x25519_public_key(const SecretKey& private_key)
{
    start_sodium();
    X25519PublicKey public_key{};
    // libsodium clamps the private key within the call, so any 32 random bytes will do.
    crypto_scalarmult_base(public_key.data(), private_key.data());
    return public_key;
}

Result<SecretKey> x25519_shared_secret(const SecretKey& private_key, const X25519PublicKey& peer)
{
    start_sodium();
    SecretKey secret;
    if (crypto_scalarmult(secret.data(), private_key.data(), peer.data()) != 0)
        return fail("the X25519 shared secret is all zero");
    return secret;
}

Result<SecretKey> hkdf_sha256(ByteView key_material, ByteView salt, std::string_view info)
{
    const Handle<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    const auto give = [&](auto setter, ByteView bytes) {
        // An empty input is skipped and counts as success, since HKDF treats a missing salt or
        // info like an empty one.
        return bytes.empty() || setter(context.get(), bytes.data(), static_cast<int>(bytes.size())) == 1;
    };

    SecretKey key;
    size_t size = KEY_SIZE;
    // The order matters: the context must be initialised before the setters, and the first failure
    // skips the rest.
    const bool derived = context && EVP_PKEY_derive_init(context.get()) == 1
        && EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) == 1 && give(EVP_PKEY_CTX_set1_hkdf_key, key_material)
        && give(EVP_PKEY_CTX_set1_hkdf_salt, salt) && give(EVP_PKEY_CTX_add1_hkdf_info, bytes_of(info))
        && EVP_PKEY_derive(context.get(), key.data(), &size) == 1;
    if (!derived)
        return fail("HKDF-SHA256 key derivation failed");
    return key;
}

} // namespace velmora
