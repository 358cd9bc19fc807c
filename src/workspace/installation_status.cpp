#include "workspace/installation_status.h"

#include "common/release.h"
#include "registry/product_registry.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/state_file.h"
#include "workspace/installation_manifest.h"
#include "workspace/installation_report.h"
#include "workspace/paths.h"
#include "workspace/preparation.h"

#include <algorithm>

namespace velmora {

Result<PlatformInstallationStatus> get_platform_installation_status()
{
    const auto path = installation_report_path(programdata_root());
    if (!is_file(path))
        return verify_platform_installation();
    const auto report = TRY(read_state_file<PlatformInstallationReport>(path, "installation report"));
    return build_platform_installation_status(report, std::nullopt);
}

Result<PlatformInstallationStatus> verify_platform_installation()
{
    const auto workspace = get_programdata_status();
    const std::string_view outcome = workspace.ready ? "verified" : "repair_required";
    const auto report = TRY(write_platform_installation_report(workspace, outcome));
    best_effort(append_installation_log(
        programdata_root(), fmt::format("Platform installation verification completed: {}.", outcome)));
    return build_platform_installation_status(report, workspace.error);
}

PlatformInstallationStatus build_platform_installation_status(
    const PlatformInstallationReport& report, std::optional<std::string> error)
{
    const auto manifest = get_commercial_installation_manifest().value_or(
        CommercialInstallationManifest{.installation_type = "Unknown", .installation_channel = "Stable"});
    const auto upgrades = std::ranges::count(manifest.history, "Upgrade", &CommercialInstallationHistoryEntry::event);

    return {
        .ready = report.verification_status == "verified" && report.missing_directories.empty(),
        .platform_version = std::string(PLATFORM_VERSION),
        .installer_build = std::string(INSTALLER_BUILD),
        .install_path = report.install_path,
        .program_data_path = report.program_data_path,
        .report_path = path_text(installation_report_path(report.program_data_path)),
        .last_verification = report.last_verification,
        .verification_status = report.verification_status,
        .missing_directories = report.missing_directories,
        .installed_products = get_product_packages().installed_count,
        .update_ready = report.update_ready,
        .pending_update_path = report.pending_update_path,
        .install_id = manifest.install_id,
        .platform_instance_id = manifest.platform_instance_id,
        .installation_type = manifest.installation_type,
        .installation_channel = manifest.installation_channel,
        .installed_at = manifest.installed_at,
        .last_updated_at = manifest.last_updated_at,
        .total_updates = static_cast<uint64_t>(upgrades),
        .commercial_manifest_path = path_text(installation_manifest_path(programdata_root())),
        .error = std::move(error),
    };
}

} // namespace velmora
