/*
 * Records for the state of the workspace, the installed version, the history of the installation
 * and its repair, with the JSON layout of each. Several of them are the contents of files that
 * outlast a run, so their keys are a storage format as well as a reply. PlatformInstallationStatus
 * gathers data from the stored records for display, and PlatformRepairResult pairs it with the
 * report of a repair. Trouble travels as data, in flags, status texts, lists and optional errors,
 * so a caller has to look at those fields and not merely at whether it got a record.
 */
#pragma once

#include "json/json.h"

namespace velmora {

// The state of the workspace. A failed step shows in `error`; the commands themselves do not fail.
struct ProgramDataStatus {
    // False by default. Since a failed step does not make the command fail, this flag and error
    // are what tells a caller whether the workspace can be used.
    bool ready = false;
    std::string base_path;
    // Reported apart from the lists below, because a folder can exist and still refuse writes.
    bool writable = false;
    // Three lists that keep apart what was made, what was already there and what is still absent.
    // If one folder of three had to be made and another could not be, each list holds one name.
    std::vector<std::string> created_directories;
    std::vector<std::string> existing_directories;
    std::vector<std::string> missing_directories;
    std::string registry_path;
    std::string log_path;
    std::string last_check;
    // Empty when there is nothing to report. It holds one text only, so several failures have to
    // be joined or cut down to one.
    std::optional<std::string> error;
};

template <>
inline constexpr auto json::schema<ProgramDataStatus> = json::record(
    "ProgramDataStatus",
    json::required("ready", &ProgramDataStatus::ready),
    json::required("basePath", &ProgramDataStatus::base_path),
    json::required("writable", &ProgramDataStatus::writable),
    json::required("createdDirectories", &ProgramDataStatus::created_directories),
    json::required("existingDirectories", &ProgramDataStatus::existing_directories),
    json::required("missingDirectories", &ProgramDataStatus::missing_directories),
    json::required("registryPath", &ProgramDataStatus::registry_path),
    json::required("logPath", &ProgramDataStatus::log_path),
    json::required("lastCheck", &ProgramDataStatus::last_check),
    json::nullable("error", &ProgramDataStatus::error));

// install-report.json: the outcome of the latest verification or repair.
struct PlatformInstallationReport {
    uint32_t schema_version = 0;
    std::string platform_version;
    std::string installer_build;
    std::string install_path;
    std::string program_data_path;
    // Not the same as last_verification: a new check moves that one on, while the date of
    // installation should be carried over from the earlier report.
    std::string install_date;
    std::string last_verification;
    std::string verification_status;
    // A count, whereas the missing ones are listed by name: 12 required with 2 names in
    // missing_directories leaves 10 present.
    uint64_t required_directories = 0;
    std::vector<std::string> missing_directories;
    uint64_t installed_products = 0;
    // Neither this flag nor pending_update_path implies the other as far as the type goes, so test
    // the optional before using the path.
    bool update_ready = false;
    std::optional<std::string> pending_update_path;

    // Takes in the times as well, so two reports that found the same state are unequal if
    // last_verification differs.
    bool operator==(const PlatformInstallationReport&) const = default;
};

// The two totals are mapped with json::count here, while PlatformInstallationStatus maps its own
// installed_products with json::required. Keep that in mind before copying a line from one schema
// to the other.
template <>
inline constexpr auto json::schema<PlatformInstallationReport> = json::record(
    "PlatformInstallationReport",
    json::required("schemaVersion", &PlatformInstallationReport::schema_version),
    json::required("platformVersion", &PlatformInstallationReport::platform_version),
    json::required("installerBuild", &PlatformInstallationReport::installer_build),
    json::required("installPath", &PlatformInstallationReport::install_path),
    json::required("programDataPath", &PlatformInstallationReport::program_data_path),
    json::required("installDate", &PlatformInstallationReport::install_date),
    json::required("lastVerification", &PlatformInstallationReport::last_verification),
    json::required("verificationStatus", &PlatformInstallationReport::verification_status),
    json::count("requiredDirectories", &PlatformInstallationReport::required_directories),
    json::required("missingDirectories", &PlatformInstallationReport::missing_directories),
    json::count("installedProducts", &PlatformInstallationReport::installed_products),
    json::required("updateReady", &PlatformInstallationReport::update_ready),
    json::nullable("pendingUpdatePath", &PlatformInstallationReport::pending_update_path));

// installed-platform-version.json: which version is installed, and where that answer came from.
struct InstalledPlatformVersionAuthority {
    std::string version;
    std::string source;
    std::string record_path;
    std::string resolved_at;
    // Optional, since the version may also come from a source that is not a registry key. Read
    // source to learn which one gave the answer.
    std::optional<std::string> registry_key;

    // Includes resolved_at, so the same version resolved at two different times does not compare
    // equal. Compare version alone to find out whether the installed version changed.
    bool operator==(const InstalledPlatformVersionAuthority&) const = default;
};

template <>
inline constexpr auto json::schema<InstalledPlatformVersionAuthority> = json::record(
    "InstalledPlatformVersionAuthority",
    json::required("version", &InstalledPlatformVersionAuthority::version),
    json::required("source", &InstalledPlatformVersionAuthority::source),
    json::required("recordPath", &InstalledPlatformVersionAuthority::record_path),
    json::required("resolvedAt", &InstalledPlatformVersionAuthority::resolved_at),
    json::nullable("registryKey", &InstalledPlatformVersionAuthority::registry_key));

// One step in the life of the installation. An upgrade from 1.0 to 1.1 has "1.0" in from_version
// and "1.1" in to_version.
struct CommercialInstallationHistoryEntry {
    std::string event; // "Fresh", "Upgrade" or "Repair"
    // Optional, because a fresh installation has no earlier version to name; null says so more
    // clearly than empty text would.
    std::optional<std::string> from_version;
    std::string to_version;
    std::string occurred_at;
    std::string installer_build;

    // Needed by CommercialInstallationManifest, whose defaulted comparison goes through its list
    // of entries.
    bool operator==(const CommercialInstallationHistoryEntry&) const = default;
};

template <>
inline constexpr auto json::schema<CommercialInstallationHistoryEntry> = json::record(
    "CommercialInstallationHistoryEntry",
    json::required("event", &CommercialInstallationHistoryEntry::event),
    json::nullable("fromVersion", &CommercialInstallationHistoryEntry::from_version),
    json::required("toVersion", &CommercialInstallationHistoryEntry::to_version),
    json::required("occurredAt", &CommercialInstallationHistoryEntry::occurred_at),
    json::required("installerBuild", &CommercialInstallationHistoryEntry::installer_build));

// installation.json: the identity of this installation and what has happened to it.
struct CommercialInstallationManifest {
    uint32_t schema_version = 0;
    // Two separate identifiers, which the type does not tie together. Both belong to the stored
    // identity, so code that rewrites the manifest has to carry them over and not make new ones.
    std::string install_id;
    std::string platform_instance_id;
    std::string platform_version;
    std::string installer_version;
    std::string installer_build;
    std::string installer_sha256;
    std::string installation_type;
    std::string installation_channel;
    // Stays at the first installation, while last_updated_at moves on with later changes; an
    // upgrade should touch only the second.
    std::string installed_at;
    std::string last_updated_at;
    // New entries go at the back to keep the order. Check for an empty list before calling back(),
    // which is undefined on an empty vector.
    std::vector<CommercialInstallationHistoryEntry> history; // Oldest first.

    // Covers the whole history, its order included: the same entries in another order, or one
    // entry more, make two manifests unequal.
    bool operator==(const CommercialInstallationManifest&) const = default;
};

template <>
inline constexpr auto json::schema<CommercialInstallationManifest> = json::record(
    "CommercialInstallationManifest",
    json::required("schemaVersion", &CommercialInstallationManifest::schema_version),
    json::required("installId", &CommercialInstallationManifest::install_id),
    json::required("platformInstanceId", &CommercialInstallationManifest::platform_instance_id),
    json::required("platformVersion", &CommercialInstallationManifest::platform_version),
    json::required("installerVersion", &CommercialInstallationManifest::installer_version),
    json::required("installerBuild", &CommercialInstallationManifest::installer_build),
    json::required("installerSha256", &CommercialInstallationManifest::installer_sha256),
    json::required("installationType", &CommercialInstallationManifest::installation_type),
    json::required("installationChannel", &CommercialInstallationManifest::installation_channel),
    json::required("installedAt", &CommercialInstallationManifest::installed_at),
    json::required("lastUpdatedAt", &CommercialInstallationManifest::last_updated_at),
    json::required("history", &CommercialInstallationManifest::history));

// What the installation panel shows: the report, the manifest and the registry in one.
struct PlatformInstallationStatus {
    // A summary for the panel; verification_status, missing_directories and error give the reasons
    // when it is false.
    bool ready = false;
    std::string platform_version;
    std::string installer_build;
    std::string install_path;
    std::string program_data_path;
    std::string report_path;
    std::string last_verification;
    std::string verification_status;
    std::vector<std::string> missing_directories;
    // A copy of a figure that PlatformInstallationReport also holds. The two agree only as long as
    // the code that fills this record takes them from the same check.
    uint64_t installed_products = 0;
    bool update_ready = false;
    std::optional<std::string> pending_update_path;
    std::string install_id;
    std::string platform_instance_id;
    std::string installation_type;
    std::string installation_channel;
    std::string installed_at;
    std::string last_updated_at;
    // Sent as a finished number, because the history itself is not part of this record and the
    // panel could not count it.
    uint64_t total_updates = 0;
    std::string commercial_manifest_path;
    // The other required keys are sent even when this is set, so an empty text or a zero beside an
    // error may just be a value that was never filled in.
    std::optional<std::string> error;
};

template <>
inline constexpr auto json::schema<PlatformInstallationStatus> = json::record(
    "PlatformInstallationStatus",
    json::required("ready", &PlatformInstallationStatus::ready),
    json::required("platformVersion", &PlatformInstallationStatus::platform_version),
    json::required("installerBuild", &PlatformInstallationStatus::installer_build),
    json::required("installPath", &PlatformInstallationStatus::install_path),
    json::required("programDataPath", &PlatformInstallationStatus::program_data_path),
    json::required("reportPath", &PlatformInstallationStatus::report_path),
    json::required("lastVerification", &PlatformInstallationStatus::last_verification),
    json::required("verificationStatus", &PlatformInstallationStatus::verification_status),
    json::required("missingDirectories", &PlatformInstallationStatus::missing_directories),
    json::required("installedProducts", &PlatformInstallationStatus::installed_products),
    json::required("updateReady", &PlatformInstallationStatus::update_ready),
    json::nullable("pendingUpdatePath", &PlatformInstallationStatus::pending_update_path),
    json::required("installId", &PlatformInstallationStatus::install_id),
    json::required("platformInstanceId", &PlatformInstallationStatus::platform_instance_id),
    json::required("installationType", &PlatformInstallationStatus::installation_type),
    json::required("installationChannel", &PlatformInstallationStatus::installation_channel),
    json::required("installedAt", &PlatformInstallationStatus::installed_at),
    json::required("lastUpdatedAt", &PlatformInstallationStatus::last_updated_at),
    json::required("totalUpdates", &PlatformInstallationStatus::total_updates),
    json::required("commercialManifestPath", &PlatformInstallationStatus::commercial_manifest_path),
    json::nullable("error", &PlatformInstallationStatus::error));

// repair-report.json: what one repair did.
struct PlatformRepairReport {
    // Gives the layout of the stored report, as in the installation report and the manifest; each
    // of these records carries a number of its own.
    uint32_t schema_version = 0;
    std::string started_at;
    // Can only be known at the end, so a report written while the repair is still running would
    // have it empty.
    std::string completed_at;
    std::string status;
    // Folders and files are listed apart, and both lists may be empty after a repair that found
    // nothing to do.
    std::vector<std::string> created_folders;
    std::vector<std::string> restored_files;
    // Kept apart from failures, so that a repair with remarks can be told from one in which a step
    // did not succeed.
    std::vector<std::string> warnings;
    std::vector<std::string> failures;
    // Part of the report itself, so the path has to be chosen before the file is written if the
    // stored copy is to contain it.
    std::string report_path;
};

template <>
inline constexpr auto json::schema<PlatformRepairReport> = json::record(
    "PlatformRepairReport",
    json::required("schemaVersion", &PlatformRepairReport::schema_version),
    json::required("startedAt", &PlatformRepairReport::started_at),
    json::required("completedAt", &PlatformRepairReport::completed_at),
    json::required("status", &PlatformRepairReport::status),
    json::required("createdFolders", &PlatformRepairReport::created_folders),
    json::required("restoredFiles", &PlatformRepairReport::restored_files),
    json::required("warnings", &PlatformRepairReport::warnings),
    json::required("failures", &PlatformRepairReport::failures),
    json::required("reportPath", &PlatformRepairReport::report_path));

// The status and the repair report are both held by value, so the page gets them in one reply and
// needs no second request to redraw the panel.
struct PlatformRepairResult {
    PlatformInstallationStatus installation;
    PlatformRepairReport repair;
};

// Comes last because it builds on the schemas of both members, which have to be declared before
// they are first used.
template <>
inline constexpr auto json::schema<PlatformRepairResult> = json::record(
    "PlatformRepairResult",
    json::required("installation", &PlatformRepairResult::installation),
    json::required("repair", &PlatformRepairResult::repair));

} // namespace velmora
