#pragma once

#include "json/json.h"

namespace velmora {

// platform-update.json: all that the self-update knows between two steps.
struct PlatformUpdateAuthorityManifest {
    uint32_t schema_version = 0;
    std::string current_version;
    std::string latest_version;
    std::string channel;
    std::string state;
    bool mandatory = false;
    std::string checked_at;
    std::string source;
    bool release_notes_available = false;
    std::string release_notes;
    std::string installer_url;
    std::string installer_filename;
    uint64_t installer_size = 0;
    std::string installer_sha256;
    std::string signature;
    std::string signing_key_id;
    std::string published_at;
    std::string staged_path;
    uint64_t downloaded_bytes = 0;
    bool sha256_verified = false;
    bool signature_verified = false;
    std::string download_report_path;
    std::string last_error;
    std::string discovery_endpoint;
    uint16_t discovery_http_status = 0; // 0 when no reply came.
    bool discovery_response_received = false;
    std::string discovery_raw_response; // With its secrets removed.
    std::string discovery_parsed_latest_version;
    bool discovery_parsed_update_available = false;
    std::vector<std::string> discovery_missing_fields;
    std::string discovery_authority_source;

    bool operator==(const PlatformUpdateAuthorityManifest&) const = default;
};

template <>
inline constexpr auto json::schema<PlatformUpdateAuthorityManifest> = json::record(
    "PlatformUpdateAuthorityManifest",
    json::required("schemaVersion", &PlatformUpdateAuthorityManifest::schema_version),
    json::required("currentVersion", &PlatformUpdateAuthorityManifest::current_version),
    json::required("latestVersion", &PlatformUpdateAuthorityManifest::latest_version),
    json::required("channel", &PlatformUpdateAuthorityManifest::channel),
    json::required("state", &PlatformUpdateAuthorityManifest::state),
    json::required("mandatory", &PlatformUpdateAuthorityManifest::mandatory),
    json::required("checkedAt", &PlatformUpdateAuthorityManifest::checked_at),
    json::required("source", &PlatformUpdateAuthorityManifest::source),
    json::required("releaseNotesAvailable", &PlatformUpdateAuthorityManifest::release_notes_available),
    json::defaulted("releaseNotes", &PlatformUpdateAuthorityManifest::release_notes),
    json::defaulted("installerUrl", &PlatformUpdateAuthorityManifest::installer_url),
    json::defaulted("installerFilename", &PlatformUpdateAuthorityManifest::installer_filename),
    json::defaulted("installerSize", &PlatformUpdateAuthorityManifest::installer_size),
    json::defaulted("installerSha256", &PlatformUpdateAuthorityManifest::installer_sha256),
    json::defaulted("signature", &PlatformUpdateAuthorityManifest::signature),
    json::defaulted("signingKeyId", &PlatformUpdateAuthorityManifest::signing_key_id),
    json::defaulted("publishedAt", &PlatformUpdateAuthorityManifest::published_at),
    json::defaulted("stagedPath", &PlatformUpdateAuthorityManifest::staged_path),
    json::defaulted("downloadedBytes", &PlatformUpdateAuthorityManifest::downloaded_bytes),
    json::defaulted("sha256Verified", &PlatformUpdateAuthorityManifest::sha256_verified),
    json::defaulted("signatureVerified", &PlatformUpdateAuthorityManifest::signature_verified),
    json::defaulted("downloadReportPath", &PlatformUpdateAuthorityManifest::download_report_path),
    json::defaulted("lastError", &PlatformUpdateAuthorityManifest::last_error),
    json::defaulted("discoveryEndpoint", &PlatformUpdateAuthorityManifest::discovery_endpoint),
    json::defaulted("discoveryHttpStatus", &PlatformUpdateAuthorityManifest::discovery_http_status),
    json::defaulted("discoveryResponseReceived", &PlatformUpdateAuthorityManifest::discovery_response_received),
    json::defaulted("discoveryRawResponse", &PlatformUpdateAuthorityManifest::discovery_raw_response),
    json::defaulted("discoveryParsedLatestVersion", &PlatformUpdateAuthorityManifest::discovery_parsed_latest_version),
    json::defaulted("discoveryParsedUpdateAvailable",
        &PlatformUpdateAuthorityManifest::discovery_parsed_update_available),
    json::defaulted("discoveryMissingFields", &PlatformUpdateAuthorityManifest::discovery_missing_fields),
    json::defaulted("discoveryAuthoritySource", &PlatformUpdateAuthorityManifest::discovery_authority_source));

// An installer that the customer chose on this computer.
struct PlatformUpdatePlanRequest {
    std::string package_path;
    std::string target_version;
    std::string expected_sha256;
};

template <>
inline constexpr auto json::schema<PlatformUpdatePlanRequest> = json::record(
    "PlatformUpdatePlanRequest",
    json::required("packagePath", &PlatformUpdatePlanRequest::package_path),
    json::required("targetVersion", &PlatformUpdatePlanRequest::target_version),
    json::required("expectedSha256", &PlatformUpdatePlanRequest::expected_sha256));

struct PlatformUpdateChannelRequest {
    std::string channel;
};

template <>
inline constexpr auto json::schema<PlatformUpdateChannelRequest> = json::record(
    "PlatformUpdateChannelRequest",
    json::required("channel", &PlatformUpdateChannelRequest::channel));

// The authority record as the page sees it: without the installer's address and signature.
struct PlatformUpdateStatusView {
    std::string current_version;
    std::string latest_version;
    std::string channel;
    std::string state;
    std::string state_label;
    bool update_available = false;
    bool mandatory = false;
    std::string checked_at;
    std::string source;
    std::string manifest_path;
    bool release_notes_available = false;
    std::string release_notes;
    std::string installer_filename;
    uint64_t installer_size = 0;
    std::string installer_sha256;
    bool signature_metadata_valid = false;
    std::string signing_key_id;
    std::string published_at;
    std::string staged_path;
    uint64_t downloaded_bytes = 0;
    bool sha256_verified = false;
    bool signature_verified = false;
    std::string download_report_path;
    std::string last_error;
    std::string discovery_endpoint;
    uint16_t discovery_http_status = 0;
    bool discovery_response_received = false;
    std::string discovery_raw_response;
    std::string discovery_parsed_latest_version;
    bool discovery_parsed_update_available = false;
    std::vector<std::string> discovery_missing_fields;
    std::string discovery_authority_source;
};

template <>
inline constexpr auto json::schema<PlatformUpdateStatusView> = json::record(
    "PlatformUpdateStatusView",
    json::required("currentVersion", &PlatformUpdateStatusView::current_version),
    json::required("latestVersion", &PlatformUpdateStatusView::latest_version),
    json::required("channel", &PlatformUpdateStatusView::channel),
    json::required("state", &PlatformUpdateStatusView::state),
    json::required("stateLabel", &PlatformUpdateStatusView::state_label),
    json::required("updateAvailable", &PlatformUpdateStatusView::update_available),
    json::required("mandatory", &PlatformUpdateStatusView::mandatory),
    json::required("checkedAt", &PlatformUpdateStatusView::checked_at),
    json::required("source", &PlatformUpdateStatusView::source),
    json::required("manifestPath", &PlatformUpdateStatusView::manifest_path),
    json::required("releaseNotesAvailable", &PlatformUpdateStatusView::release_notes_available),
    json::required("releaseNotes", &PlatformUpdateStatusView::release_notes),
    json::required("installerFilename", &PlatformUpdateStatusView::installer_filename),
    json::required("installerSize", &PlatformUpdateStatusView::installer_size),
    json::required("installerSha256", &PlatformUpdateStatusView::installer_sha256),
    json::required("signatureMetadataValid", &PlatformUpdateStatusView::signature_metadata_valid),
    json::required("signingKeyId", &PlatformUpdateStatusView::signing_key_id),
    json::required("publishedAt", &PlatformUpdateStatusView::published_at),
    json::required("stagedPath", &PlatformUpdateStatusView::staged_path),
    json::required("downloadedBytes", &PlatformUpdateStatusView::downloaded_bytes),
    json::required("sha256Verified", &PlatformUpdateStatusView::sha256_verified),
    json::required("signatureVerified", &PlatformUpdateStatusView::signature_verified),
    json::required("downloadReportPath", &PlatformUpdateStatusView::download_report_path),
    json::required("lastError", &PlatformUpdateStatusView::last_error),
    json::required("discoveryEndpoint", &PlatformUpdateStatusView::discovery_endpoint),
    json::required("discoveryHttpStatus", &PlatformUpdateStatusView::discovery_http_status),
    json::required("discoveryResponseReceived", &PlatformUpdateStatusView::discovery_response_received),
    json::required("discoveryRawResponse", &PlatformUpdateStatusView::discovery_raw_response),
    json::required("discoveryParsedLatestVersion", &PlatformUpdateStatusView::discovery_parsed_latest_version),
    json::required("discoveryParsedUpdateAvailable", &PlatformUpdateStatusView::discovery_parsed_update_available),
    json::required("discoveryMissingFields", &PlatformUpdateStatusView::discovery_missing_fields),
    json::required("discoveryAuthoritySource", &PlatformUpdateStatusView::discovery_authority_source));

struct PlatformUpdateDiscoveryResult {
    PlatformUpdateStatusView status;
    std::string endpoint;
    bool authenticated = false;
};

template <>
inline constexpr auto json::schema<PlatformUpdateDiscoveryResult> = json::record(
    "PlatformUpdateDiscoveryResult",
    json::required("status", &PlatformUpdateDiscoveryResult::status),
    json::required("endpoint", &PlatformUpdateDiscoveryResult::endpoint),
    json::required("authenticated", &PlatformUpdateDiscoveryResult::authenticated));

struct PlatformUpdateDownloadResult {
    PlatformUpdateStatusView status;
    std::string local_path;
    uint64_t bytes_written = 0;
    bool sha256_verified = false;
    bool signature_metadata_valid = false;
    bool signature_verified = false;
    std::string report_path;
};

template <>
inline constexpr auto json::schema<PlatformUpdateDownloadResult> = json::record(
    "PlatformUpdateDownloadResult",
    json::required("status", &PlatformUpdateDownloadResult::status),
    json::required("localPath", &PlatformUpdateDownloadResult::local_path),
    json::required("bytesWritten", &PlatformUpdateDownloadResult::bytes_written),
    json::required("sha256Verified", &PlatformUpdateDownloadResult::sha256_verified),
    json::required("signatureMetadataValid", &PlatformUpdateDownloadResult::signature_metadata_valid),
    json::required("signatureVerified", &PlatformUpdateDownloadResult::signature_verified),
    json::required("reportPath", &PlatformUpdateDownloadResult::report_path));

// platform-download-report.json: how the last installer download ended.
struct PlatformDownloadReport {
    uint32_t schema_version = 1;
    std::string platform_version;
    std::string channel;
    std::string latest_version;
    std::string installer_filename;
    std::string started_at;
    std::string completed_at;
    std::string status; // "VERIFIED", "CANCELLED" or "FAILED".
    uint64_t bytes_written = 0;
    std::string expected_sha256;
    std::string actual_sha256; // Empty unless the whole stream arrived.
    bool sha256_verified = false;
    std::string signing_key_id;
    bool signature_verified = false;
    std::string staged_path;
    std::string error;
    std::string report_path;
};

template <>
inline constexpr auto json::schema<PlatformDownloadReport> = json::record(
    "PlatformDownloadReport",
    json::required("schemaVersion", &PlatformDownloadReport::schema_version),
    json::required("platformVersion", &PlatformDownloadReport::platform_version),
    json::required("channel", &PlatformDownloadReport::channel),
    json::required("latestVersion", &PlatformDownloadReport::latest_version),
    json::required("installerFilename", &PlatformDownloadReport::installer_filename),
    json::required("startedAt", &PlatformDownloadReport::started_at),
    json::required("completedAt", &PlatformDownloadReport::completed_at),
    json::required("status", &PlatformDownloadReport::status),
    json::required("bytesWritten", &PlatformDownloadReport::bytes_written),
    json::required("expectedSha256", &PlatformDownloadReport::expected_sha256),
    json::required("actualSha256", &PlatformDownloadReport::actual_sha256),
    json::required("sha256Verified", &PlatformDownloadReport::sha256_verified),
    json::required("signingKeyId", &PlatformDownloadReport::signing_key_id),
    json::required("signatureVerified", &PlatformDownloadReport::signature_verified),
    json::required("stagedPath", &PlatformDownloadReport::staged_path),
    json::required("error", &PlatformDownloadReport::error),
    json::required("reportPath", &PlatformDownloadReport::report_path));

struct PlatformUpdateHandoffResult {
    bool launched = false;
    std::string target_version;
    std::string installer_path;
    std::string rollback_snapshot_path;
    std::string report_path;
};

template <>
inline constexpr auto json::schema<PlatformUpdateHandoffResult> = json::record(
    "PlatformUpdateHandoffResult",
    json::required("launched", &PlatformUpdateHandoffResult::launched),
    json::required("targetVersion", &PlatformUpdateHandoffResult::target_version),
    json::required("installerPath", &PlatformUpdateHandoffResult::installer_path),
    json::required("rollbackSnapshotPath", &PlatformUpdateHandoffResult::rollback_snapshot_path),
    json::required("reportPath", &PlatformUpdateHandoffResult::report_path));

} // namespace velmora
