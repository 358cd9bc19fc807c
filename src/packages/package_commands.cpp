/*
 * Entry points that take a package path and answer a plain record. Inspection reports faults as
 * part of its result, whereas the decryption check returns an error for a package that was not
 * accepted.
 */
#include "packages/package_commands.h"

#include "common/text.h"
#include "crypto/sha256.h"
#include "packages/protected_package.h"

namespace velmora {

Result<ProtectedPackageInspection> inspect_protected_product_package(std::string_view package_path)
{
    return TRY(ProtectedPackage::open(trim(package_path), PayloadCheck::Stream)).inspection();
}

Result<PayloadDecryptionCheck> verify_protected_payload_decryption(
    std::string_view package_path, std::string_view content_key_hex)
{
    auto package = TRY(ProtectedPackage::open(package_path, PayloadCheck::Keep));
    std::optional<SecretKey> content_key;
    // The text is parsed only when it is needed, so a malformed key does not matter to a package
    // that carries its own.
    if (package.needs_content_key())
        content_key = TRY(parse_content_key(content_key_hex, "Content key"));

    const auto plaintext = TRY(package.decrypt(content_key));
    // The plaintext is a view into memory that `package` owns, so it is measured and hashed before
    // the function returns.
    return PayloadDecryptionCheck{
        .verified = true,
        .plaintext_sha256 = sha256_hex(plaintext),
        .plaintext_bytes = plaintext.size(),
        .utf8_document = is_utf8(text_of(plaintext)),
        .status = "Protected payload authenticated and decrypted in memory. No plaintext file was written to disk.",
    };
}

} // namespace velmora
