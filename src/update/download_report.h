/*
 * Holds how an installer download ended as one flat record and maps it to JSON through a
 * compile-time schema. Each member has one entry there, in the order of declaration, which ties it
 * to its camelCase key.
 */
#pragma once

#include "json/json.h"

namespace velmora {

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
    // This flag and signature_verified start as false, so a report that was filled in only part of
    // the way claims no check that was not made.
    bool sha256_verified = false;
    std::string signing_key_id;
    bool signature_verified = false;
    std::string staged_path;
    std::string error;
    std::string report_path;
};

// A new member reaches the file only through an entry of its own here. The quoted keys are the
// file format: renaming a member leaves the file as it is, while renaming a key changes it for
// whoever reads the file.
template <>
inline constexpr auto json::schema<PlatformDownloadReport> =
    json::record("PlatformDownloadReport", json::required("schemaVersion", &PlatformDownloadReport::schema_version),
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

} // namespace velmora
