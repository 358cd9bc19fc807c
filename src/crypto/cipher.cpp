/*
 * Seals and opens messages with XChaCha20-Poly1305 from libsodium, and opens AES-256-GCM messages
 * with OpenSSL. Both ways of opening decrypt inside the caller's buffer and return a view of it,
 * which is valid only as long as that buffer. libsodium verifies the tag before it decrypts, while
 * the OpenSSL path learns of a bad tag only after the plaintext is written.
 */
#include "crypto/cipher.h"

#include "common/handle.h"
#include "crypto/sodium.h"

#include <openssl/evp.h>

#include <algorithm>

namespace velmora {
namespace {

Error not_authentic()
{
    return fail("the key is wrong or the data was altered");
}

// OpenSSL counts in int, so a large message goes in pieces.
bool decrypt_in_place(EVP_CIPHER_CTX* context, std::span<uint8_t> text)
{
    while (!text.empty()) {
        // GCM needs no padding and gives one byte for each byte read, so the pieces join up and
        // the written count can be ignored.
        const size_t size = std::min(text.size(), GIB);
        int written = 0;
        if (EVP_DecryptUpdate(context, text.data(), &written, text.data(), static_cast<int>(size)) != 1)
            return false;
        text = text.subspan(size);
    }
    return true;
}

bool tag_holds(EVP_CIPHER_CTX* context, std::span<uint8_t> tag)
{
    int written = 0;
    // The expected tag must be set before the final call, which compares it. That call writes no
    // text in GCM, so the tag's memory merely serves as a valid output pointer.
    return EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, TAG_SIZE, tag.data()) == 1
        && EVP_DecryptFinal_ex(context, tag.data(), &written) == 1;
}

} // namespace

Bytes xchacha20_poly1305_seal(const SecretKey& key, XChaChaNonce nonce, ByteView plaintext, ByteView associated)
{
    start_sodium();
    // libsodium appends the tag to the ciphertext. The caller must never use a nonce twice with
    // the same key.
    Bytes sealed(plaintext.size() + TAG_SIZE);
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, plaintext.data(), plaintext.size(),
        associated.data(), associated.size(), nullptr, nonce.data(), key.data());
    return sealed;
}

Result<ByteView> xchacha20_poly1305_open(
    const SecretKey& key, XChaChaNonce nonce, std::span<uint8_t> sealed, ByteView associated)
{
    start_sodium();
    // Keeps the subtraction below from wrapping. Exactly 16 bytes are a valid length: a tag over
    // an empty text.
    if (sealed.size() < TAG_SIZE)
        return not_authentic();
    const int status = crypto_aead_xchacha20poly1305_ietf_decrypt(sealed.data(), nullptr, nullptr, sealed.data(),
        sealed.size(), associated.data(), associated.size(), nonce.data(), key.data());
    if (status != 0)
        return not_authentic();
    return sealed.first(sealed.size() - TAG_SIZE);
}

Result<ByteView> aes_256_gcm_open(const SecretKey& key, AesGcmNonce nonce, std::span<uint8_t> sealed)
{
    if (sealed.size() < TAG_SIZE)
        return not_authentic();
    const Handle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context(EVP_CIPHER_CTX_new());
    // No nonce length is set, because GCM's default of 12 bytes is what AesGcmNonce holds.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1)
        return fail("AES-256-GCM is not available");

    const auto text = sealed.first(sealed.size() - TAG_SIZE);
    if (!decrypt_in_place(context.get(), text) || !tag_holds(context.get(), sealed.last(TAG_SIZE))) {
        // The text was decrypted before the tag was checked, so it must not stay in the caller's
        // buffer.
        wipe(text);
        return not_authentic();
    }
    return text;
}

} // namespace velmora
