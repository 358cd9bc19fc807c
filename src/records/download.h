/*
 * Records that follow a package from the download grant to the check of the installed copy, with
 * the JSON layout of each. The cloud's envelope holds an optional payload with snake_case keys,
 * and SecureDownloadGrant carries the same data to the page in camelCase. Further records describe
 * the finished download, the hash check, the unpacking and the installation, while two event
 * records report progress on the way. Package id and revision recur in the grant, the download
 * result, the hash check and the receipt, which lets one step be matched with the next.
 */
#pragma once

#include "json/json.h"

namespace velmora {

// A download session as the cloud grants it.
struct PackageDownloadGrantPayload {
    std::string token;
    std::string url;
    // The end of the grant is given twice, here as text and below as a number. Nothing in the type
    // ties the two together, so code that changes one has to change the other.
    std::string expires_at;
    uint64_t expires_in = 0;
    std::string package_id;
    // Goes together with package_id: the id alone does not say which revision was granted.
    uint64_t revision = 0;
    std::string filename;
    // What the cloud announces for the file. The bytes that arrive are counted separately, in
    // SecureDownloadResult::bytes_written, so the two can be compared.
    uint64_t size = 0;
    // A hash kept as text. A plain == between two hex strings depends on case, so "ab" and "AB"
    // differ although they stand for the same byte; bring both to one case before comparing.
    std::string sha256;
    std::string package_type;
    // This and the next member are json::defaulted in the schema, while the other ten are
    // required. Code that uses them has to cope with an empty string.
    std::string recipient_public_key_hex;
    std::string delivery_identity_status;

    // PackageDownloadGrantEnvelope relies on this: its own defaulted comparison would be deleted
    // if the payload could not be compared.
    bool operator==(const PackageDownloadGrantPayload&) const = default;
};

// These keys are snake_case because they are the cloud's names. Bringing them in line with the
// camelCase of the other schemas would stop the grant from being read.
template <>
inline constexpr auto json::schema<PackageDownloadGrantPayload> = json::record(
    "PackageDownloadGrantPayload",
    json::required("token", &PackageDownloadGrantPayload::token),
    json::required("url", &PackageDownloadGrantPayload::url),
    json::required("expires_at", &PackageDownloadGrantPayload::expires_at),
    json::required("expires_in", &PackageDownloadGrantPayload::expires_in),
    json::required("package_id", &PackageDownloadGrantPayload::package_id),
    json::required("revision", &PackageDownloadGrantPayload::revision),
    json::required("filename", &PackageDownloadGrantPayload::filename),
    json::required("size", &PackageDownloadGrantPayload::size),
    json::required("sha256", &PackageDownloadGrantPayload::sha256),
    json::required("package_type", &PackageDownloadGrantPayload::package_type),
    json::defaulted("recipient_public_key_hex", &PackageDownloadGrantPayload::recipient_public_key_hex),
    json::defaulted("delivery_identity_status", &PackageDownloadGrantPayload::delivery_identity_status));

// The cloud's answer to the request for a download session.
struct PackageDownloadGrantEnvelope {
    // Says nothing about download as far as the type goes. A reader has to test both, since
    // dereferencing an empty optional is undefined behaviour.
    bool success = false;
    // A json::Value and not text, so the error may be a string, an object or another JSON shape.
    // Look at its kind before reading it.
    json::Value error;
    std::optional<PackageDownloadGrantPayload> download;

    // Compares the payloads by value: two envelopes without a download can be equal, while one
    // with and one without never are.
    bool operator==(const PackageDownloadGrantEnvelope&) const = default;
};

// Both error and download are nullable, so a refusal can be read without a payload, and a success
// without an error.
template <>
inline constexpr auto json::schema<PackageDownloadGrantEnvelope> = json::record(
    "PackageDownloadGrantEnvelope",
    json::required("success", &PackageDownloadGrantEnvelope::success),
    json::nullable("error", &PackageDownloadGrantEnvelope::error),
    json::nullable("download", &PackageDownloadGrantEnvelope::download));

// The grant as the page gets it, after it has been checked.
struct SecureDownloadGrant {
    // The same twelve fields as PackageDownloadGrantPayload, with url renamed to download_url. The
    // types are separate because their JSON keys differ, so a field added to one has to be added
    // to the other and copied across.
    std::string token;
    std::string download_url;
    std::string expires_at;
    uint64_t expires_in = 0;
    std::string package_id;
    uint64_t revision = 0;
    std::string filename;
    uint64_t size = 0;
    std::string sha256;
    std::string package_type;
    std::string recipient_public_key_hex;
    std::string delivery_identity_status;
};

// The names the page reads, for example "deliveryIdentityStatus" for what the cloud calls
// "delivery_identity_status". All twelve are required here, so the two fields that are defaulted
// in the payload still go out, if need be as empty text.
template <>
inline constexpr auto json::schema<SecureDownloadGrant> = json::record(
    "SecureDownloadGrant",
    json::required("token", &SecureDownloadGrant::token),
    json::required("downloadUrl", &SecureDownloadGrant::download_url),
    json::required("expiresAt", &SecureDownloadGrant::expires_at),
    json::required("expiresIn", &SecureDownloadGrant::expires_in),
    json::required("packageId", &SecureDownloadGrant::package_id),
    json::required("revision", &SecureDownloadGrant::revision),
    json::required("filename", &SecureDownloadGrant::filename),
    json::required("size", &SecureDownloadGrant::size),
    json::required("sha256", &SecureDownloadGrant::sha256),
    json::required("packageType", &SecureDownloadGrant::package_type),
    json::required("recipientPublicKeyHex", &SecureDownloadGrant::recipient_public_key_hex),
    json::required("deliveryIdentityStatus", &SecureDownloadGrant::delivery_identity_status));

// The payload of qz-download-progress and qz-platform-update-progress.
struct DownloadProgressEvent {
    // Tells the events of one job from those of another, which matters when several transfers
    // report under the same event name.
    std::string job_id;
    uint64_t downloaded_bytes = 0;
    uint64_t total_bytes = 0; // 0 when unknown.
    // Runs to 100 and not to 1: 50 of 200 bytes is 25. When total_bytes is 0 there is nothing to
    // divide by, so the figure cannot be worked out from the two counts.
    double progress = 0;      // Per cent.
};

template <>
inline constexpr auto json::schema<DownloadProgressEvent> = json::record(
    "DownloadProgressEvent",
    json::required("jobId", &DownloadProgressEvent::job_id),
    json::required("downloadedBytes", &DownloadProgressEvent::downloaded_bytes),
    json::required("totalBytes", &DownloadProgressEvent::total_bytes),
    json::required("progress", &DownloadProgressEvent::progress));

// Describes the file on disk. It carries no hash and no verdict, so having this record does not
// mean that the content was checked; that is what PackageIntegrityResult is for.
struct SecureDownloadResult {
    std::string local_path;
    // Kept beside total_bytes so that a short file shows: 150 written of 200 is an incomplete
    // download.
    uint64_t bytes_written = 0;
    uint64_t total_bytes = 0;
    std::string filename;
    std::string package_id;
    uint64_t revision = 0;
};

template <>
inline constexpr auto json::schema<SecureDownloadResult> = json::record(
    "SecureDownloadResult",
    json::required("localPath", &SecureDownloadResult::local_path),
    json::required("bytesWritten", &SecureDownloadResult::bytes_written),
    json::required("totalBytes", &SecureDownloadResult::total_bytes),
    json::required("filename", &SecureDownloadResult::filename),
    json::required("packageId", &SecureDownloadResult::package_id),
    json::required("revision", &SecureDownloadResult::revision));

// Holds both hashes and not only the verdict, so that a mismatch can be shown or logged with what
// was found and what was wanted.
struct PackageIntegrityResult {
    // False by default, so a check that ended early does not pass for a verified package.
    bool verified = false;
    std::string actual_sha256;
    std::string expected_sha256;
    // How much went into the hash. A figure below the expected size points to a truncated file
    // rather than to altered content.
    uint64_t bytes_read = 0;
    std::string package_id;
    uint64_t revision = 0;
};

template <>
inline constexpr auto json::schema<PackageIntegrityResult> = json::record(
    "PackageIntegrityResult",
    json::required("verified", &PackageIntegrityResult::verified),
    json::required("actualSha256", &PackageIntegrityResult::actual_sha256),
    json::required("expectedSha256", &PackageIntegrityResult::expected_sha256),
    json::required("bytesRead", &PackageIntegrityResult::bytes_read),
    json::required("packageId", &PackageIntegrityResult::package_id),
    json::required("revision", &PackageIntegrityResult::revision));

// A plain package, unpacked into the staging folder.
struct PreparedPackageInstallation {
    // Covers the staging step only. The files lie in staging_path at this point, and true here
    // does not mean that the product is installed.
    bool prepared = false;
    std::string product_id;
    std::string package_id;
    uint64_t revision = 0;
    std::string staging_path;
    std::string entry_point;
    // Files and bytes are counted separately, because an empty file raises the first and leaves
    // the second unchanged.
    uint64_t files_extracted = 0;
    uint64_t bytes_extracted = 0;
};

template <>
inline constexpr auto json::schema<PreparedPackageInstallation> = json::record(
    "PreparedPackageInstallation",
    json::required("prepared", &PreparedPackageInstallation::prepared),
    json::required("productId", &PreparedPackageInstallation::product_id),
    json::required("packageId", &PreparedPackageInstallation::package_id),
    json::required("revision", &PreparedPackageInstallation::revision),
    json::required("stagingPath", &PreparedPackageInstallation::staging_path),
    json::required("entryPoint", &PreparedPackageInstallation::entry_point),
    json::required("filesExtracted", &PreparedPackageInstallation::files_extracted),
    json::required("bytesExtracted", &PreparedPackageInstallation::bytes_extracted));

// The payload of qz-install-progress.
struct InstallProgressEvent {
    // The same name and key as in DownloadProgressEvent, so the page can follow one job through
    // download and installation.
    std::string job_id;
    std::string package_id;
    uint64_t revision = 0;
    std::string state;
    std::string stage;
    std::string detail;
    // The two figures move at different rates: a stage that has just ended stands at 100 while the
    // overall figure may be at 60. With a new stage this one may fall back, so a single bar for
    // the whole job should follow overall_progress.
    double progress = 0;         // Per cent of this stage.
    double overall_progress = 0; // Per cent of download and installation together.
};

template <>
inline constexpr auto json::schema<InstallProgressEvent> = json::record(
    "InstallProgressEvent",
    json::required("jobId", &InstallProgressEvent::job_id),
    json::required("packageId", &InstallProgressEvent::package_id),
    json::required("revision", &InstallProgressEvent::revision),
    json::required("state", &InstallProgressEvent::state),
    json::required("stage", &InstallProgressEvent::stage),
    json::required("detail", &InstallProgressEvent::detail),
    json::required("progress", &InstallProgressEvent::progress),
    json::required("overallProgress", &InstallProgressEvent::overall_progress));

// The result of a protected installation. It names the product, version and release but neither
// package id nor revision; those are found in InstallReceipt.
struct ProtectedInstallationResult {
    bool installed = false;
    // Separate from installed, as files can be in place without having passed the check. A caller
    // that needs both has to test both.
    bool verified = false;
    std::string product_id;
    std::string product_name;
    std::string version;
    std::string release;
    std::string install_path;
    std::string package_path;
    std::string module_path;
    uint64_t files_installed = 0;
    // Reported on its own, so that a leftover cache can be shown without calling the installation
    // a failure.
    bool cache_removed = false;
    std::string status;
};

template <>
inline constexpr auto json::schema<ProtectedInstallationResult> = json::record(
    "ProtectedInstallationResult",
    json::required("installed", &ProtectedInstallationResult::installed),
    json::required("verified", &ProtectedInstallationResult::verified),
    json::required("productId", &ProtectedInstallationResult::product_id),
    json::required("productName", &ProtectedInstallationResult::product_name),
    json::required("version", &ProtectedInstallationResult::version),
    json::required("release", &ProtectedInstallationResult::release),
    json::required("installPath", &ProtectedInstallationResult::install_path),
    json::required("packagePath", &ProtectedInstallationResult::package_path),
    json::required("modulePath", &ProtectedInstallationResult::module_path),
    json::required("filesInstalled", &ProtectedInstallationResult::files_installed),
    json::required("cacheRemoved", &ProtectedInstallationResult::cache_removed),
    json::required("status", &ProtectedInstallationResult::status));

// Lies beside an installed package and says what was installed there.
struct InstallReceipt {
    // The receipt outlives the program run that wrote it, so a change of layout needs a new number
    // here for readers to tell old receipts from new ones.
    uint32_t schema_version = 0;
    std::string product_id;
    std::string product_name;
    std::string version;
    std::string release;
    std::string package_type;
    std::string package_id;
    uint64_t revision = 0;
    // Ties the receipt to the exact bytes of the package. Without it a later check could compare
    // names and versions but not notice that the file had changed.
    std::string package_sha256;
    std::string installed_at;
};

template <>
inline constexpr auto json::schema<InstallReceipt> = json::record(
    "InstallReceipt",
    json::required("schemaVersion", &InstallReceipt::schema_version),
    json::required("productId", &InstallReceipt::product_id),
    json::required("productName", &InstallReceipt::product_name),
    json::required("version", &InstallReceipt::version),
    json::required("release", &InstallReceipt::release),
    json::required("packageType", &InstallReceipt::package_type),
    json::required("packageId", &InstallReceipt::package_id),
    json::required("revision", &InstallReceipt::revision),
    json::required("packageSha256", &InstallReceipt::package_sha256),
    json::required("installedAt", &InstallReceipt::installed_at));

// The check of an installed product; also kept as installed-runtime-integrity-latest.json.
struct InstalledRuntimeIntegrityReport {
    // The overall verdict. It starts out false like the five separate checks below, so a check
    // that was never reached counts as not passed, and the flags show which part held a product
    // back.
    bool accepted = false;
    std::string product_id;
    std::string version;
    std::string release;
    std::string package_path;
    std::string receipt_path;
    // The hash found, with the hash wanted next to it; package_hash_verified holds the outcome of
    // comparing them.
    std::string package_sha256;
    std::string expected_package_sha256;
    bool package_hash_verified = false;
    bool package_signature_verified = false;
    bool registry_identity_verified = false;
    bool receipt_identity_verified = false;
    bool filesystem_verified = false;
    // An empty list alone does not prove that the folder was searched, since it is also the
    // default; read it together with filesystem_verified.
    std::vector<std::string> unexpected_files;
    std::string status;
    std::string recovery_action;
    // A list and not a single text, so one run can report several faults at once, say a wrong hash
    // and a stray file.
    std::vector<std::string> errors;
};

template <>
inline constexpr auto json::schema<InstalledRuntimeIntegrityReport> = json::record(
    "InstalledRuntimeIntegrityReport",
    json::required("accepted", &InstalledRuntimeIntegrityReport::accepted),
    json::required("productId", &InstalledRuntimeIntegrityReport::product_id),
    json::required("version", &InstalledRuntimeIntegrityReport::version),
    json::required("release", &InstalledRuntimeIntegrityReport::release),
    json::required("packagePath", &InstalledRuntimeIntegrityReport::package_path),
    json::required("receiptPath", &InstalledRuntimeIntegrityReport::receipt_path),
    json::required("packageSha256", &InstalledRuntimeIntegrityReport::package_sha256),
    json::required("expectedPackageSha256", &InstalledRuntimeIntegrityReport::expected_package_sha256),
    json::required("packageHashVerified", &InstalledRuntimeIntegrityReport::package_hash_verified),
    json::required("packageSignatureVerified", &InstalledRuntimeIntegrityReport::package_signature_verified),
    json::required("registryIdentityVerified", &InstalledRuntimeIntegrityReport::registry_identity_verified),
    json::required("receiptIdentityVerified", &InstalledRuntimeIntegrityReport::receipt_identity_verified),
    json::required("filesystemVerified", &InstalledRuntimeIntegrityReport::filesystem_verified),
    json::required("unexpectedFiles", &InstalledRuntimeIntegrityReport::unexpected_files),
    json::required("status", &InstalledRuntimeIntegrityReport::status),
    json::required("recoveryAction", &InstalledRuntimeIntegrityReport::recovery_action),
    json::required("errors", &InstalledRuntimeIntegrityReport::errors));

} // namespace velmora
