/*
 * Examines and decrypts packages described by product.json. The contract is read and parsed first,
 * since everything else takes its file names and expected digests from it; a contract that does
 * not read ends the examination. Its signature, the payload and the optional native module are
 * then checked independently, so a fault in one does not hide faults in the others. Decryption is
 * a separate step that relies on the size check made here.
 */
#include "packages/first_generation.h"

#include "common/package_path.h"
#include "common/text.h"
#include "crypto/sha256.h"

namespace velmora {
namespace {

constexpr std::string_view PAYLOAD_MAGIC = "QZP1";
// The payload begins with the magic and then the nonce. With a 12-byte nonce that is 4 + 12 = 16
// bytes before the ciphertext.
constexpr size_t PAYLOAD_HEADER_SIZE = PAYLOAD_MAGIC.size() + AES_GCM_NONCE_SIZE;

// Copied before any check runs, so that the report identifies the product even when the package is
// refused.
void describe(ProtectedPackageInspection& report, const ProtectedProductContract& contract)
{
    report.package_schema_version = contract.schema_version;
    report.runtime_api_version = contract.runtime_api_version;
    report.product_id = contract.product_id;
    report.product_name = contract.product_name;
    report.version = contract.version;
    report.release = contract.release;
    report.channel = contract.channel;
}

void check_terms(Examination& package, const ProtectedProductContract& contract)
{
    const auto& payload = contract.payload;
    package.require(contract.schema_version == 1, "The package schema version is not supported.");
    package.require(contract.runtime_api_version == 1, "The protected runtime API version is not supported.");
    package.require(!is_blank(contract.minimum_platform_version), "The minimum Platform version is missing.");
    package.require(equals_ignoring_case(payload.format, "qzp1"), "The payload format must be QZP1.");
    package.require(equals_ignoring_case(payload.encryption, "AES-256-GCM"), "The payload cipher must be AES-256-GCM.");
}

// The signed message is "QZP1", a line break and the digest of product.json exactly as read.
// Reformatting the JSON, even by a space, breaks the signature. Because the contract holds the
// digests of the payload and the native module, this one signature covers those too.
Result<> check_contract_signature(Examination& package, std::string_view entry_name, std::string_view contract_text)
{
    auto& report = package.report;
    // Stored before the entry is read, so the report names the signature file even if it cannot be
    // found.
    report.package_signature_file = TRY(validate_package_relative_path(entry_name));
    const auto signature = TRY(package.read_document(report.package_signature_file));
    report.package_signature_verified =
        package.check_signature("Package", "QZP1\n" + sha256_hex(contract_text), signature);
    return {};
}

Result<> check_payload(Examination& package, const ProtectedPayloadContract& payload)
{
    package.report.payload_file = TRY(validate_package_relative_path(payload.file));
    package.check_payload(payload.sha256, PAYLOAD_MAGIC, PAYLOAD_HEADER_SIZE + TAG_SIZE);
    return {};
}

// An error from TRY skips the rest of this function, leaving the later verified flags as they
// were; a failed require only lists its fault and goes on.
Result<> check_native_module(Examination& package, const ProtectedNativeModuleContract& native_module)
{
    auto& report = package.report;
    report.native_module_abi_version = native_module.abi_version;
    package.require(native_module.abi_version == 1, "The native module ABI version is not supported.");
    package.require(!is_blank(native_module.engine_version), "The native module engine version is missing.");

    report.native_module_file = TRY(validate_package_relative_path(native_module.file));
    const auto digest = TRY(package.hash_entry(TRY(package.find_entry(report.native_module_file, MAX_PAYLOAD_SIZE))));
    report.native_module_hash_verified =
        package.require(equals_ignoring_case(digest, native_module.sha256), "Native module SHA-256 mismatch.");
    package.native_module_sha256 = digest;

    const auto signature_file = TRY(validate_package_relative_path(native_module.module_signature));
    const auto signature = TRY(package.read_document(signature_file));
    // The signature covers the digest computed from the entry, not the one the contract claims.
    // The prefix differs from the contract's "QZP1", so a signature made for one cannot pass for
    // the other.
    report.module_signature_verified = package.check_signature("Native module", "QZP1-MODULE\n" + digest, signature);
    return {};
}

} // namespace

Result<> examine_first_generation(Examination& package)
{
    const auto contract_text = TRY(package.read_document("product.json"));
    const auto contract =
        TRY(json::parse<ProtectedProductContract>(contract_text).context("{}", package.contract_step));
    describe(package.report, contract);
    package.check_identity();
    check_terms(package, contract);

    package.passed(check_contract_signature(package, contract.package_signature, contract_text));
    package.passed(check_payload(package, contract.payload));
    // Without a native module there is nothing to verify, and both flags become true so that they
    // do not read as a failure.
    if (contract.native_module)
        package.passed(check_native_module(package, *contract.native_module));
    else
        package.report.module_signature_verified = package.report.native_module_hash_verified = true;
    return {};
}

Result<ByteView> decrypt_qzp1_payload(const SecretKey& content_key, std::span<uint8_t> payload)
{
    // A payload shorter than the header would make these subspans invalid; the minimum size
    // checked in the examination rules that out. The nonce lies in front of the part that is
    // decrypted in place, so it is not overwritten while in use.
    const auto nonce = payload.subspan<PAYLOAD_MAGIC.size(), AES_GCM_NONCE_SIZE>();
    return aes_256_gcm_open(content_key, nonce, payload.subspan(PAYLOAD_HEADER_SIZE))
        .context("Protected payload integrity check failed");
}

} // namespace velmora
