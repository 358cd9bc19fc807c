/*
 * Turns the hexadecimal record of a QZP v2 envelope into fixed-size bytes and uses them to open
 * the payload. Decryption runs through two keys: this computer's private key and the ephemeral
 * public key give a wrap key, which opens the content key, which in turn opens the payload. A
 * failure at any step returns an error and no plaintext.
 */
#include "packages/envelope.h"

#include "common/scope_exit.h"
#include "common/text.h"
#include "crypto/sha256.h"
#include "packages/delivery_identity.h"

#include <algorithm>

namespace velmora {
namespace {

Result<> decode(std::string_view member, std::string_view text, std::span<uint8_t> bytes)
{
    // The exact length matters because the copy below does not check the bounds of `bytes`: a
    // 32-byte field takes 64 digits, no more and no fewer.
    if (!is_hex(text, bytes.size() * 2))
        return fail("{} must be {} hexadecimal digits", member, bytes.size() * 2);
    std::ranges::copy(TRY(from_hex(text)), bytes.begin());
    return {};
}

Result<SecretKey> derive_wrap_key(const Envelope& envelope, const SecretKey& private_key)
{
    const auto shared = TRY(x25519_shared_secret(private_key, envelope.ephemeral));
    // The order is part of the key: ephemeral first, then recipient. Swapping them gives another
    // wrap key, and existing packages no longer open.
    const auto salt = std::string(text_of(envelope.ephemeral)).append(text_of(envelope.recipient));
    return hkdf_sha256(shared.bytes(), bytes_of(salt), "QZP2 key wrap");
}

} // namespace

Result<Envelope> decode_envelope(const QzpV2Envelope& record)
{
    if (!equals_ignoring_case(record.encryption_algorithm, "XChaCha20-Poly1305"))
        return fail("encryption_algorithm must be XChaCha20-Poly1305");
    Envelope envelope;
    TRY(decode("recipient_public_key_hex", record.recipient_public_key_hex, envelope.recipient));
    TRY(decode("ephemeral_public_key_hex", record.ephemeral_public_key_hex, envelope.ephemeral));
    TRY(decode("wrapped_key_nonce_hex", record.wrapped_key_nonce_hex, envelope.wrapped_key_nonce));
    TRY(decode("wrapped_key_ciphertext_hex", record.wrapped_key_ciphertext_hex, envelope.wrapped_key));
    TRY(decode("payload_nonce_hex", record.payload_nonce_hex, envelope.payload_nonce));
    TRY(decode("plaintext_sha256", record.plaintext_sha256, envelope.plaintext_sha256));
    return envelope;
}

Result<SecretKey> unwrap_content_key(const Envelope& envelope)
{
    const auto private_key = TRY(delivery_private_key());
    // Compared before unwrapping, so that a package for another computer gets this message and not
    // a cipher error.
    if (x25519_public_key(private_key) != envelope.recipient)
        return fail("The package was prepared for the Device Delivery Identity of another computer.");

    constexpr std::string_view STEP = "Cannot unwrap the package key with the Device Delivery Identity";
    const auto wrap_key = TRY(derive_wrap_key(envelope, private_key).context(STEP));
    // The cipher works in place and the envelope is const, so a copy is opened. It holds the bare
    // content key afterwards and is wiped on every way out.
    auto key = envelope.wrapped_key;
    const ScopeExit forget([&] { wipe(key); });
    return SecretKey::from_bytes(TRY(xchacha20_poly1305_open(wrap_key, envelope.wrapped_key_nonce, key).context(STEP)));
}

Result<ByteView> decrypt_qzp_v2_payload(const Envelope& envelope, std::span<uint8_t> payload)
{
    const auto content_key = TRY(unwrap_content_key(envelope));
    const auto plaintext = TRY(xchacha20_poly1305_open(content_key, envelope.payload_nonce, payload)
            .context("Protected payload integrity check failed"));
    if (sha256_hex(plaintext) != to_hex(envelope.plaintext_sha256))
        return fail("Decrypted payload SHA-256 mismatch.");
    return plaintext;
}

} // namespace velmora
