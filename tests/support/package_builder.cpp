/*
 * Builds signed product packages in two formats, each as a list of ZIP entries. The current format
 * seals an inner ZIP with a fresh key, wraps that key for a recipient and signs the hash of the
 * envelope. The first generation seals a single document with a fixed test key and signs the hash
 * of its contract. In both, the recipe's edit runs after the hashes inside the document are
 * computed and before the signature, so an edited document still matches its signature.
 */
#include "support/package_builder.h"

#include "common/handle.h"
#include "crypto/cipher.h"
#include "crypto/key_agreement.h"
#include "crypto/random.h"
#include "crypto/sha256.h"
#include "packages/delivery_identity.h"
#include "support/results.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>

namespace velmora {
namespace {

using SigningKey = Handle<EVP_PKEY, EVP_PKEY_free>;

// A foreign key is random and new on each call, so its signatures are well formed but do not
// verify against the build folder's key.
SigningKey signing_key(bool foreign)
{
    if (foreign)
        return SigningKey(
            EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, SecretKey::random().data(), KEY_SIZE));
    const auto file = must(File::open(SIGNING_KEY_FILE));
    return SigningKey(PEM_read_PrivateKey(file.stream(), nullptr, nullptr, nullptr));
}

std::string signature_of(std::string_view message, bool foreign)
{
    const Handle<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    Bytes signature(64);
    size_t size = signature.size();
    // Ed25519 does its own hashing, so no digest is named here, and OpenSSL accepts the message
    // only in one piece, through EVP_DigestSign.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, signing_key(foreign).get());
    EVP_DigestSign(context.get(), signature.data(), &size, bytes_of(message).data(), message.size());
    return to_hex(signature);
}

template <size_t size>
std::array<uint8_t, size> random_bytes()
{
    std::array<uint8_t, size> bytes{};
    fill_random(bytes);
    return bytes;
}

std::string qzp1_container(std::string_view document)
{
    // The 64 hexadecimal digits give the 32 bytes that AES-256 needs.
    const auto key = must(from_hex(TEST_CONTENT_KEY_HEX));
    const auto nonce = random_bytes<AES_GCM_NONCE_SIZE>();
    const Handle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context(EVP_CIPHER_CTX_new());
    // GCM keeps the length of its input, so a document of 5 bytes takes 5 bytes here, and the tag
    // begins at index 5.
    Bytes sealed(document.size() + TAG_SIZE);
    int size = static_cast<int>(document.size());
    EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
    EVP_EncryptUpdate(context.get(), sealed.data(), &size, bytes_of(document).data(), size);
    // Completes the tag and so must come before it is fetched. In GCM it writes no bytes, so the
    // ciphertext at the start of the buffer stays intact.
    EVP_EncryptFinal_ex(context.get(), sealed.data(), &size);
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TAG_SIZE, &sealed[document.size()]);
    return std::string("QZP1").append(text_of(nonce)).append(text_of(sealed));
}

json::Object wrap_key(const SecretKey& content_key, std::string recipient_hex)
{
    if (recipient_hex.empty())
        recipient_hex = must(get_device_delivery_identity_status()).public_key_hex;
    X25519PublicKey recipient{};
    // The text must decode to exactly one X25519 key, 32 bytes or 64 digits, because the copy
    // takes its length from the decoded bytes.
    std::ranges::copy(must(from_hex(recipient_hex)), recipient.begin());

    const auto ephemeral = SecretKey::random();
    const auto ephemeral_hex = to_hex(x25519_public_key(ephemeral));
    const auto shared = must(x25519_shared_secret(ephemeral, recipient));
    // Both public keys, the ephemeral one first, enter the derivation as raw bytes and tie the
    // wrapping key to this pair. The recipient gets the same key from its private key and the
    // ephemeral public key in the envelope, provided it joins them in the same order.
    const auto key = must(hkdf_sha256(shared.bytes(), must(from_hex(ephemeral_hex + recipient_hex)), "QZP2 key wrap"));
    const auto nonce = random_bytes<XCHACHA_NONCE_SIZE>();
    return {
        {"key_wrap_algorithm", "X25519-HKDF-SHA256-XChaCha20-Poly1305"},
        {"recipient_public_key_hex", recipient_hex},
        {"ephemeral_public_key_hex", ephemeral_hex},
        {"wrapped_key_nonce_hex", to_hex(nonce)},
        {"wrapped_key_ciphertext_hex", to_hex(xchacha20_poly1305_seal(key, nonce, content_key.bytes()))},
    };
}

json::Object identity(const PackageRecipe& recipe, int schema_version)
{
    return {
        {"schemaVersion", schema_version},
        {"runtimeApiVersion", 1},
        {"productId", recipe.product_id},
        {"productName", recipe.product_name},
        {"version", recipe.version},
        {"release", recipe.release},
        {"channel", "stable"},
    };
}

// Takes the document by value, so the edit does not reach the caller's object. Callers must hash
// and store the returned text, not their own document.
std::string edited_text(json::Object document, const PackageRecipe& recipe)
{
    if (recipe.edit)
        recipe.edit(document);
    return json::compact(document);
}

} // namespace

std::vector<RawEntry> current_package(const PackageRecipe& recipe)
{
    const auto inner_zip = raw_zip(recipe.files);
    const auto content_key = SecretKey::random();
    const auto nonce = random_bytes<XCHACHA_NONCE_SIZE>();
    const auto payload = xchacha20_poly1305_seal(content_key, nonce, bytes_of(inner_zip));

    auto envelope = wrap_key(content_key, recipe.recipient_hex);
    envelope.insert({
        {"encryption_algorithm", "XChaCha20-Poly1305"},
        {"payload_nonce_hex", to_hex(nonce)},
        {"plaintext_sha256", sha256_hex(inner_zip)},
        {"ciphertext_sha256", sha256_hex(payload)},
        {"product_id", recipe.product_id},
        {"version", recipe.version},
        {"release", recipe.release},
    });
    // Serialised once: the signature covers the hash of exactly these bytes, and the same text
    // becomes envelope.json.
    const auto envelope_text = edited_text(envelope, recipe);

    auto signed_values = identity(recipe, 2);
    // The signed text has nine lines. For the default recipe they are QZP2, the envelope's hash,
    // 2, 1, sample-product, Sample Product, 1.0.0, r1 and stable. The fixed 2, 1 and stable repeat
    // the schema version, runtime API version and channel that identity() writes, so they have to
    // change together.
    signed_values["signature"] =
        signature_of(fmt::format("QZP2\n{}\n2\n1\n{}\n{}\n{}\n{}\nstable", sha256_hex(envelope_text), recipe.product_id,
                         recipe.product_name, recipe.version, recipe.release),
            recipe.foreign_signer);
    return {
        {"envelope.json", envelope_text},
        {"payload.bin", std::string(text_of(payload))},
        {"signature.json", json::compact(signed_values)},
    };
}

std::vector<RawEntry> first_generation_package(const PackageRecipe& recipe)
{
    // The recipe must have at least one file; only the content of the first is used, and its name
    // and any further files are ignored.
    std::vector<RawEntry> entries{{"runtime/payload.qzp", qzp1_container(recipe.files.front().content)}};
    auto contract = identity(recipe, 1);
    contract["minimumPlatformVersion"] = "2.0.0";
    contract["packageSignature"] = "package.sig";
    contract["payload"] = json::Object{
        {"file", entries[0].name},
        {"format", "qzp1"},
        {"encryption", "AES-256-GCM"},
        {"sha256", sha256_hex(entries[0].content)},
    };
    if (!recipe.native_module.empty()) {
        const auto digest = sha256_hex(recipe.native_module);
        entries.push_back({"modules/engine.dll", recipe.native_module});
        // Signed with the build folder's key even when foreign_signer is set, so that such a
        // package differs only in its package signature.
        entries.push_back({"modules/engine.sig", sign_hex("QZP1-MODULE\n" + digest)});
        contract["nativeModule"] = json::Object{
            {"file", "modules/engine.dll"},
            {"moduleSignature", "modules/engine.sig"},
            {"engineVersion", "1.0"},
            {"abiVersion", 1},
            {"sha256", digest},
        };
    }
    const auto contract_text = edited_text(contract, recipe);
    entries.push_back({"product.json", contract_text});
    // The signature reaches the payload and the module indirectly: it covers the contract's hash,
    // and the contract holds theirs.
    entries.push_back(
        {"package.sig", signature_of("QZP1\n" + sha256_hex(contract_text), recipe.foreign_signer) + "\n"});
    return entries;
}

std::string sign_hex(std::string_view message)
{
    return signature_of(message, /*foreign=*/false);
}

} // namespace velmora
