#include "workspace/repair.h"

#include "common/clock.h"
#include "json/json.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/replace_file.h"
#include "workspace/installation_manifest.h"
#include "workspace/installation_report.h"
#include "workspace/installation_status.h"
#include "workspace/paths.h"
#include "workspace/preparation.h"
#include "workspace/release_info.h"

namespace velmora {
namespace {

Result<Path> restore_folder(const Path& folder)
{
    TRY(make_folders(folder).context("Cannot restore {}", path_text(folder)));
    return folder;
}

Result<Path> rebuild_preparation_record(const Path& root, std::vector<std::string>& warnings)
{
    const bool replaced = TRY(set_aside_unusable_preparation_record(root));
    auto path = TRY(write_platform_preparation_record(root));
    if (replaced)
        warnings.emplace_back("The Platform registry was missing or invalid and was rebuilt.");
    return path;
}

void restore_workspace(const Path& root, PlatformRepairReport& repair)
{
    const auto list = [&](const Result<Path>& step, std::vector<std::string>& done) {
        if (step)
            done.push_back(path_text(*step));
        else
            repair.failures.push_back(step.error().text);
    };
    for (const auto name : PROGRAMDATA_FOLDERS) {
        if (!is_folder(root / name))
            list(restore_folder(root / name), repair.created_folders);
    }
    if (!platform_preparation_record_is_usable(root))
        list(rebuild_preparation_record(root, repair.warnings), repair.restored_files);
    if (!is_file(release_info_path(root)))
        list(write_release_info(root), repair.restored_files);
}

std::string repair_summary(const PlatformRepairReport& repair)
{
    return fmt::format(
        "Platform repair completed: {}. Created {} folder(s), restored {} file(s), {} warning(s), {} failure(s).",
        repair.status, repair.created_folders.size(), repair.restored_files.size(), repair.warnings.size(),
        repair.failures.size());
}

} // namespace

Result<PlatformRepairResult> repair_platform_installation()
{
    // This also makes the root and its Platform folder.
    TRY(record_installation_event("Repair"));

    const auto root = programdata_root();
    PlatformRepairReport repair{.schema_version = 1, .started_at = unix_timestamp_label()};
    restore_workspace(root, repair);

    const auto workspace = get_programdata_status();
    const bool repaired = repair.failures.empty() && workspace.ready;
    const auto report = TRY(write_platform_installation_report(workspace, repaired ? "verified" : "repair_failed"));
    repair.restored_files.push_back(path_text(installation_report_path(root)));

    const auto path = platform_folder(root) / "repair-report.json";
    repair.completed_at = unix_timestamp_label();
    repair.status = repaired ? "SUCCESS" : "FAILED";
    repair.report_path = path_text(path);
    TRY(replace_file(path, json::pretty(repair)).context("Cannot write repair report"));

    best_effort(append_installation_log(root, repair_summary(repair)));
    return PlatformRepairResult{build_platform_installation_status(report, workspace.error), std::move(repair)};
}

} // namespace velmora
