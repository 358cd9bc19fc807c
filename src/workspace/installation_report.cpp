#include "workspace/installation_report.h"

#include "common/clock.h"
#include "common/release.h"
#include "os/folders.h"
#include "registry/product_registry.h"
#include "storage/folders.h"
#include "storage/replace_file.h"
#include "storage/state_file.h"
#include "workspace/installation_manifest.h"
#include "workspace/paths.h"

namespace velmora {

Result<PlatformInstallationReport> write_platform_installation_report(
    const ProgramDataStatus& workspace, std::string_view verification_status)
{
    // First, because a new manifest takes any stored report for that of an earlier version. It also makes the folder.
    TRY(get_commercial_installation_manifest());

    const auto root = programdata_root();
    const auto path = installation_report_path(root);
    const auto earlier = try_read_state_file<PlatformInstallationReport>(path);
    const auto executable = os::current_executable();
    const auto plan = pending_platform_update_plan_path(root);
    const bool update_ready = is_file(plan);
    const auto now = unix_timestamp_label();

    PlatformInstallationReport report{
        .schema_version = 1,
        .platform_version = std::string(PLATFORM_VERSION),
        .installer_build = std::string(INSTALLER_BUILD),
        .install_path = executable ? path_text(executable->parent_path()) : ".",
        .program_data_path = path_text(root),
        .install_date = earlier ? earlier->install_date : now,
        .last_verification = now,
        .verification_status = std::string(verification_status),
        .required_directories = PROGRAMDATA_FOLDERS.size(),
        .missing_directories = workspace.missing_directories,
        .installed_products = get_product_packages().installed_count,
        .update_ready = update_ready,
        .pending_update_path = update_ready ? std::optional(path_text(plan)) : std::nullopt,
    };
    TRY(replace_file(path, json::pretty(report)).context("Cannot write installation report"));
    return report;
}

} // namespace velmora
