#pragma once

#include "json/json.h"

namespace velmora {

// envelope.json of a current-generation package.
struct QzpV2Envelope {
    std::string encryption_algorithm;
    std::string key_wrap_algorithm;
    std::string recipient_public_key_hex;
    std::string ephemeral_public_key_hex;
    std::string wrapped_key_nonce_hex;
    std::string wrapped_key_ciphertext_hex;
    std::string payload_nonce_hex;
    std::string plaintext_sha256;
    std::string ciphertext_sha256;
    std::string product_id;
    std::string version;
    std::string release;

    bool operator==(const QzpV2Envelope&) const = default;
};

template <>
inline constexpr auto json::schema<QzpV2Envelope> = json::record(
    "QzpV2Envelope",
    json::required("encryption_algorithm", &QzpV2Envelope::encryption_algorithm),
    json::required("key_wrap_algorithm", &QzpV2Envelope::key_wrap_algorithm),
    json::required("recipient_public_key_hex", &QzpV2Envelope::recipient_public_key_hex),
    json::required("ephemeral_public_key_hex", &QzpV2Envelope::ephemeral_public_key_hex),
    json::required("wrapped_key_nonce_hex", &QzpV2Envelope::wrapped_key_nonce_hex),
    json::required("wrapped_key_ciphertext_hex", &QzpV2Envelope::wrapped_key_ciphertext_hex),
    json::required("payload_nonce_hex", &QzpV2Envelope::payload_nonce_hex),
    json::required("plaintext_sha256", &QzpV2Envelope::plaintext_sha256),
    json::required("ciphertext_sha256", &QzpV2Envelope::ciphertext_sha256),
    json::required("product_id", &QzpV2Envelope::product_id),
    json::required("version", &QzpV2Envelope::version),
    json::required("release", &QzpV2Envelope::release));

struct ProtectedPayloadContract {
    std::string file;
    std::string format;
    std::string encryption;
    std::string sha256;

    bool operator==(const ProtectedPayloadContract&) const = default;
};

template <>
inline constexpr auto json::schema<ProtectedPayloadContract> = json::record(
    "ProtectedPayloadContract",
    json::required("file", &ProtectedPayloadContract::file),
    json::required("format", &ProtectedPayloadContract::format),
    json::required("encryption", &ProtectedPayloadContract::encryption),
    json::required("sha256", &ProtectedPayloadContract::sha256));

struct ProtectedNativeModuleContract {
    std::string file;
    std::string module_signature;
    std::string engine_version;
    uint32_t abi_version = 0;
    std::string sha256;

    bool operator==(const ProtectedNativeModuleContract&) const = default;
};

template <>
inline constexpr auto json::schema<ProtectedNativeModuleContract> = json::record(
    "ProtectedNativeModuleContract",
    json::required("file", &ProtectedNativeModuleContract::file),
    json::required("moduleSignature", &ProtectedNativeModuleContract::module_signature),
    json::required("engineVersion", &ProtectedNativeModuleContract::engine_version),
    json::required("abiVersion", &ProtectedNativeModuleContract::abi_version),
    json::required("sha256", &ProtectedNativeModuleContract::sha256));

// product.json of a first-generation package.
struct ProtectedProductContract {
    uint32_t schema_version = 0;
    std::string product_id;
    std::string product_name;
    std::string version;
    std::string release;
    std::string channel;
    std::string minimum_platform_version;
    uint32_t runtime_api_version = 0;
    ProtectedPayloadContract payload;
    std::optional<ProtectedNativeModuleContract> native_module;
    std::string package_signature;

    bool operator==(const ProtectedProductContract&) const = default;
};

template <>
inline constexpr auto json::schema<ProtectedProductContract> = json::record(
    "ProtectedProductContract",
    json::required("schemaVersion", &ProtectedProductContract::schema_version),
    json::required("productId", &ProtectedProductContract::product_id),
    json::required("productName", &ProtectedProductContract::product_name),
    json::required("version", &ProtectedProductContract::version),
    json::required("release", &ProtectedProductContract::release),
    json::required("channel", &ProtectedProductContract::channel),
    json::required("minimumPlatformVersion", &ProtectedProductContract::minimum_platform_version),
    json::required("runtimeApiVersion", &ProtectedProductContract::runtime_api_version),
    json::required("payload", &ProtectedProductContract::payload),
    json::defaulted("nativeModule", &ProtectedProductContract::native_module),
    json::required("packageSignature", &ProtectedProductContract::package_signature));

// delivery-identity.json in a backup of the delivery identity.
struct PlatformDeliveryIdentityMetadata {
    std::string algorithm;
    std::string public_key_hex;

    bool operator==(const PlatformDeliveryIdentityMetadata&) const = default;
};

template <>
inline constexpr auto json::schema<PlatformDeliveryIdentityMetadata> = json::record(
    "PlatformDeliveryIdentityMetadata",
    json::required("algorithm", &PlatformDeliveryIdentityMetadata::algorithm),
    json::required("public_key_hex", &PlatformDeliveryIdentityMetadata::public_key_hex));

// What the inspection found in a package of either generation.
struct ProtectedPackageInspection {
    bool accepted = false;
    bool protected_package = false;
    std::string product_id;
    std::string product_name;
    std::string version;
    std::string release;
    std::string channel;
    uint32_t package_schema_version = 0;
    uint32_t runtime_api_version = 0;
    uint32_t native_module_abi_version = 0;
    std::string payload_file;
    std::string native_module_file;
    std::string package_signature_file;
    bool package_signature_verified = false;
    bool module_signature_verified = false;
    bool encrypted_payload_verified = false;
    bool payload_hash_verified = false;
    bool native_module_hash_verified = false;
    bool plaintext_runtime_found = false;
    uint64_t files_checked = 0;
    std::string status;
    std::vector<std::string> errors;
};

template <>
inline constexpr auto json::schema<ProtectedPackageInspection> = json::record(
    "ProtectedPackageInspection",
    json::required("accepted", &ProtectedPackageInspection::accepted),
    json::required("protectedPackage", &ProtectedPackageInspection::protected_package),
    json::required("productId", &ProtectedPackageInspection::product_id),
    json::required("productName", &ProtectedPackageInspection::product_name),
    json::required("version", &ProtectedPackageInspection::version),
    json::required("release", &ProtectedPackageInspection::release),
    json::required("channel", &ProtectedPackageInspection::channel),
    json::required("packageSchemaVersion", &ProtectedPackageInspection::package_schema_version),
    json::required("runtimeApiVersion", &ProtectedPackageInspection::runtime_api_version),
    json::required("nativeModuleAbiVersion", &ProtectedPackageInspection::native_module_abi_version),
    json::required("payloadFile", &ProtectedPackageInspection::payload_file),
    json::required("nativeModuleFile", &ProtectedPackageInspection::native_module_file),
    json::required("packageSignatureFile", &ProtectedPackageInspection::package_signature_file),
    json::required("packageSignatureVerified", &ProtectedPackageInspection::package_signature_verified),
    json::required("moduleSignatureVerified", &ProtectedPackageInspection::module_signature_verified),
    json::required("encryptedPayloadVerified", &ProtectedPackageInspection::encrypted_payload_verified),
    json::required("payloadHashVerified", &ProtectedPackageInspection::payload_hash_verified),
    json::required("nativeModuleHashVerified", &ProtectedPackageInspection::native_module_hash_verified),
    json::required("plaintextRuntimeFound", &ProtectedPackageInspection::plaintext_runtime_found),
    json::required("filesChecked", &ProtectedPackageInspection::files_checked),
    json::required("status", &ProtectedPackageInspection::status),
    json::required("errors", &ProtectedPackageInspection::errors));

struct PayloadDecryptionCheck {
    bool verified = false;
    std::string plaintext_sha256;
    uint64_t plaintext_bytes = 0;
    bool utf8_document = false;
    std::string status;
};

template <>
inline constexpr auto json::schema<PayloadDecryptionCheck> = json::record(
    "PayloadDecryptionCheck",
    json::required("verified", &PayloadDecryptionCheck::verified),
    json::required("plaintextSha256", &PayloadDecryptionCheck::plaintext_sha256),
    json::required("plaintextBytes", &PayloadDecryptionCheck::plaintext_bytes),
    json::required("utf8Document", &PayloadDecryptionCheck::utf8_document),
    json::required("status", &PayloadDecryptionCheck::status));

struct DeviceDeliveryIdentityStatus {
    bool provisioned = false;
    uint32_t schema_version = 0;
    std::string algorithm;
    std::string protection;
    std::string public_key_hex;
    std::string public_key_sha256_prefix;
    std::string source;
    bool private_key_exported = false;
    std::string status;
};

template <>
inline constexpr auto json::schema<DeviceDeliveryIdentityStatus> = json::record(
    "DeviceDeliveryIdentityStatus",
    json::required("provisioned", &DeviceDeliveryIdentityStatus::provisioned),
    json::required("schemaVersion", &DeviceDeliveryIdentityStatus::schema_version),
    json::required("algorithm", &DeviceDeliveryIdentityStatus::algorithm),
    json::required("protection", &DeviceDeliveryIdentityStatus::protection),
    json::required("publicKeyHex", &DeviceDeliveryIdentityStatus::public_key_hex),
    json::required("publicKeySha256Prefix", &DeviceDeliveryIdentityStatus::public_key_sha256_prefix),
    json::required("source", &DeviceDeliveryIdentityStatus::source),
    json::required("privateKeyExported", &DeviceDeliveryIdentityStatus::private_key_exported),
    json::required("status", &DeviceDeliveryIdentityStatus::status));

struct ProtectedRuntimeCapabilities {
    bool enabled = false;
    uint32_t package_schema_version = 0;
    uint32_t runtime_api_version = 0;
    uint32_t native_module_abi_version = 0;
    bool encrypted_payload_supported = false;
    bool signed_module_supported = false;
    bool frontend_only_package_supported = false;
    bool package_signature_supported = false;
    bool plaintext_runtime_rejected = false;
    std::string runtime_root;
    std::string module_root;
    std::string status;
};

template <>
inline constexpr auto json::schema<ProtectedRuntimeCapabilities> = json::record(
    "ProtectedRuntimeCapabilities",
    json::required("enabled", &ProtectedRuntimeCapabilities::enabled),
    json::required("packageSchemaVersion", &ProtectedRuntimeCapabilities::package_schema_version),
    json::required("runtimeApiVersion", &ProtectedRuntimeCapabilities::runtime_api_version),
    json::required("nativeModuleAbiVersion", &ProtectedRuntimeCapabilities::native_module_abi_version),
    json::required("encryptedPayloadSupported", &ProtectedRuntimeCapabilities::encrypted_payload_supported),
    json::required("signedModuleSupported", &ProtectedRuntimeCapabilities::signed_module_supported),
    json::required("frontendOnlyPackageSupported", &ProtectedRuntimeCapabilities::frontend_only_package_supported),
    json::required("packageSignatureSupported", &ProtectedRuntimeCapabilities::package_signature_supported),
    json::required("plaintextRuntimeRejected", &ProtectedRuntimeCapabilities::plaintext_runtime_rejected),
    json::required("runtimeRoot", &ProtectedRuntimeCapabilities::runtime_root),
    json::required("moduleRoot", &ProtectedRuntimeCapabilities::module_root),
    json::required("status", &ProtectedRuntimeCapabilities::status));

} // namespace velmora
