/*
 * Records for the self-test, the diagnostic export and the identity of the build, with the JSON
 * layout of each. DiagnosticCheck is the shared row: PlatformQaReport and DiagnosticReport both
 * hold a list of them beside three totals and an overall status. Nothing here works out the totals
 * or the status, so the code that fills a report has to keep them in step with its rows.
 * ReleaseCandidateInfo and BuildCommandRegistryVerification stand alone and hold no rows.
 */
#pragma once

#include "json/json.h"

namespace velmora {

// One row of the self-test or of the diagnostic export.
struct DiagnosticCheck {
    std::string id;
    std::string label;
    // Text and not an enum, so the compiler does not catch a misspelt value, and a comparison
    // depends on case: "Pass" is not "PASS".
    std::string status; // "PASS", "WARNING" or "FAIL"
    std::string detail;
    std::string reason;
    std::string recommended_action;

    // Compares all six texts, not just the id. Two rows for the same check with a different detail
    // are therefore unequal.
    bool operator==(const DiagnosticCheck&) const = default;
};

template <>
inline constexpr auto json::schema<DiagnosticCheck> = json::record(
    "DiagnosticCheck",
    json::required("id", &DiagnosticCheck::id),
    json::required("label", &DiagnosticCheck::label),
    json::required("status", &DiagnosticCheck::status),
    json::required("detail", &DiagnosticCheck::detail),
    json::required("reason", &DiagnosticCheck::reason),
    json::required("recommendedAction", &DiagnosticCheck::recommended_action));

// The self-test's reply, and qa-report.json.
struct PlatformQaReport {
    // Stays 0 until the writer sets it; it lets a reader of the stored report tell one layout from
    // another.
    uint32_t schema_version = 0;
    std::string platform_version;
    std::string release_channel;
    std::string release_id;
    std::string build_id;
    std::string generated_at;
    std::string overall_status;
    // The totals are stored, not derived. Counted by status, rows of PASS, PASS and WARNING give
    // passed 2, warnings 1 and failed 0, and the three add up to checks.size() as long as no row
    // has another status.
    uint64_t passed = 0;
    uint64_t warnings = 0;
    uint64_t failed = 0;
    // The report carries its own location, so the path must be settled before the JSON is
    // produced.
    std::string report_path;
    std::vector<DiagnosticCheck> checks;
};

// The keys are strings of their own: renaming a C++ member leaves the JSON as it is, while
// changing a key breaks those who read stored reports or the reply.
template <>
inline constexpr auto json::schema<PlatformQaReport> = json::record(
    "PlatformQaReport",
    json::required("schemaVersion", &PlatformQaReport::schema_version),
    json::required("platformVersion", &PlatformQaReport::platform_version),
    json::required("releaseChannel", &PlatformQaReport::release_channel),
    json::required("releaseId", &PlatformQaReport::release_id),
    json::required("buildId", &PlatformQaReport::build_id),
    json::required("generatedAt", &PlatformQaReport::generated_at),
    json::required("overallStatus", &PlatformQaReport::overall_status),
    json::required("passed", &PlatformQaReport::passed),
    json::required("warnings", &PlatformQaReport::warnings),
    json::required("failed", &PlatformQaReport::failed),
    json::required("reportPath", &PlatformQaReport::report_path),
    json::required("checks", &PlatformQaReport::checks));

// The reply of the diagnostic export. The report inside the ZIP is a larger document.
struct DiagnosticReport {
    uint32_t schema_version = 0;
    std::string audience;
    std::string generated_at;
    // Identifies one export. PlatformQaReport has no such id and is described by its release and
    // build instead.
    std::string report_id;
    std::string overall_status;
    uint64_t passed = 0;
    uint64_t warnings = 0;
    uint64_t failed = 0;
    // These three paths are plain strings under required keys, so one that was not set goes out as
    // empty text and not as null.
    std::string report_path;
    std::string zip_path;
    std::string downloads_zip_path;
    // Has to be set on purpose; a path in zip_path does not switch it on by itself.
    bool support_attachment_ready = false;
    std::vector<DiagnosticCheck> checks;
};

template <>
inline constexpr auto json::schema<DiagnosticReport> = json::record(
    "DiagnosticReport",
    json::required("schemaVersion", &DiagnosticReport::schema_version),
    json::required("audience", &DiagnosticReport::audience),
    json::required("generatedAt", &DiagnosticReport::generated_at),
    json::required("reportId", &DiagnosticReport::report_id),
    json::required("overallStatus", &DiagnosticReport::overall_status),
    json::required("passed", &DiagnosticReport::passed),
    json::required("warnings", &DiagnosticReport::warnings),
    json::required("failed", &DiagnosticReport::failed),
    json::required("reportPath", &DiagnosticReport::report_path),
    json::required("zipPath", &DiagnosticReport::zip_path),
    json::required("downloadsZipPath", &DiagnosticReport::downloads_zip_path),
    json::required("supportAttachmentReady", &DiagnosticReport::support_attachment_ready),
    json::required("checks", &DiagnosticReport::checks));

// The two flags are independent of each other and of the channel text, so a reader should not work
// out one from another.
struct ReleaseCandidateInfo {
    std::string platform_version;
    std::string release_channel;
    std::string release_id;
    std::string installer_build;
    std::string build_id;
    bool production_mode = false;
    bool frozen = false;
};

template <>
inline constexpr auto json::schema<ReleaseCandidateInfo> = json::record(
    "ReleaseCandidateInfo",
    json::required("platformVersion", &ReleaseCandidateInfo::platform_version),
    json::required("releaseChannel", &ReleaseCandidateInfo::release_channel),
    json::required("releaseId", &ReleaseCandidateInfo::release_id),
    json::required("installerBuild", &ReleaseCandidateInfo::installer_build),
    json::required("buildId", &ReleaseCandidateInfo::build_id),
    json::required("productionMode", &ReleaseCandidateInfo::production_mode),
    json::required("frozen", &ReleaseCandidateInfo::frozen));

// Which build this is, and whether its sources lie on this computer.
struct BuildCommandRegistryVerification {
    std::string package_name;
    std::string package_version;
    std::string build_profile;
    bool debug_assertions = false;
    // Each path has its own flag for whether the file exists, because a path known to the build
    // need not exist on the computer where the program runs.
    std::string build_manifest_dir;
    std::string build_manifest_path;
    bool build_manifest_exists = false;
    std::string source_entry_path;
    bool source_entry_exists = false;
    // Optional, because there can be a hash only if the source file could be read. Test it before
    // use; source_entry_exists alone does not promise a value.
    std::optional<std::string> source_entry_sha256;
    std::string current_executable;
    // Kept apart from the list below, so whoever adds or drops a command name has to update both.
    // Two names in the list call for a count of 2.
    uint64_t registered_command_count = 0;
    std::vector<std::string> registered_commands;
    // A separate answer, which spares the reader a search through registered_commands.
    bool verification_command_registered = false;
    std::string build_marker;
};

template <>
inline constexpr auto json::schema<BuildCommandRegistryVerification> = json::record(
    "BuildCommandRegistryVerification",
    json::required("packageName", &BuildCommandRegistryVerification::package_name),
    json::required("packageVersion", &BuildCommandRegistryVerification::package_version),
    json::required("buildProfile", &BuildCommandRegistryVerification::build_profile),
    json::required("debugAssertions", &BuildCommandRegistryVerification::debug_assertions),
    json::required("buildManifestDir", &BuildCommandRegistryVerification::build_manifest_dir),
    json::required("buildManifestPath", &BuildCommandRegistryVerification::build_manifest_path),
    json::required("buildManifestExists", &BuildCommandRegistryVerification::build_manifest_exists),
    json::required("sourceEntryPath", &BuildCommandRegistryVerification::source_entry_path),
    json::required("sourceEntryExists", &BuildCommandRegistryVerification::source_entry_exists),
    json::nullable("sourceEntrySha256", &BuildCommandRegistryVerification::source_entry_sha256),
    json::required("currentExecutable", &BuildCommandRegistryVerification::current_executable),
    json::required("registeredCommandCount", &BuildCommandRegistryVerification::registered_command_count),
    json::required("registeredCommands", &BuildCommandRegistryVerification::registered_commands),
    json::required("verificationCommandRegistered",
        &BuildCommandRegistryVerification::verification_command_registered),
    json::required("buildMarker", &BuildCommandRegistryVerification::build_marker));

} // namespace velmora
