/*
 * Checks an installer's Ed25519 signature against the embedded public key, and offers a cheaper
 * look at the form of the signature texts beforehand. Verification goes through key ID, decoding,
 * length and signature, and stops at the first failure. The key ID only has to be acceptable: it
 * does not choose the key.
 */
#include "update/signature.h"

#include "common/build_settings.h"
#include "common/text.h"
#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "crypto/signing_key.h"

#include <algorithm>

namespace velmora {
namespace {

// A signature of 64 bytes takes 128 hexadecimal digits or at least 86 Base64 characters, so this
// bound is loose. The exact length is checked after decoding.
constexpr size_t SHORTEST_SIGNATURE_TEXT = 64;

bool is_signature_character(char c)
{
    return is_ascii_alphanumeric(c) || std::string_view("+/=-_").contains(c);
}

Result<> require_trusted_key_id(std::string_view key_id, const Ed25519PublicKey& key)
{
    if (key_id.empty())
        return fail("Platform update signing key ID is missing.");
    const auto is_named = [&](std::string_view trusted) { return equals_ignoring_case(key_id, trusted); };
    // Besides the listed names, the ID may be "sha256:" followed by the hash of the embedded key
    // itself.
    if (!std::ranges::any_of(UPDATE_KEY_IDS, is_named) && !is_named("sha256:" + sha256_hex(key.bytes())))
        return fail("Platform update signing key ID is not trusted: {}", key_id);
    return {};
}

// Read as Base64, 128 hexadecimal digits would come out as 96 bytes and fail the length check.
Result<Bytes> decode_signature(std::string_view text)
{
    // Hexadecimal comes first: its digits are also good Base64.
    if (is_hex(text, 2 * ED25519_SIGNATURE_SIZE))
        return from_hex(text);
    if (auto standard = from_base64(text))
        return standard;
    return from_base64_url(text).context("Platform update signature is not valid Base64 or hexadecimal");
}

} // namespace

bool update_signature_metadata_valid(std::string_view signature, std::string_view signing_key_id)
{
    const auto text = trim(signature);
    return !is_blank(signing_key_id) && text.size() >= SHORTEST_SIGNATURE_TEXT
        && std::ranges::all_of(text, is_signature_character);
}

Result<> verify_platform_update_signature(ByteView message, std::string_view signature, std::string_view signing_key_id)
{
    const auto key = TRY(parse_embedded_update_public_key());
    TRY(require_trusted_key_id(trim(signing_key_id), key));

    const auto decoded = TRY(decode_signature(trim(signature)));
    if (decoded.size() != ED25519_SIGNATURE_SIZE)
        return fail("Platform update Ed25519 signature must contain exactly 64 bytes.");
    if (!key.verifies(message, decoded))
        return fail("Platform update Ed25519 signature verification failed.");
    return {};
}

} // namespace velmora
