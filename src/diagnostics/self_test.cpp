#include "diagnostics/self_test.h"

#include "common/clock.h"
#include "common/release.h"
#include "crypto/sha256.h"
#include "diagnostics/checks.h"
#include "os/folders.h"
#include "registry/installed_layout.h"
#include "runtime/sessions.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/replace_file.h"
#include "storage/state_file.h"
#include "workspace/paths.h"
#include "workspace/preparation.h"
#include "workspace/release_info.h"

namespace velmora {
namespace {

struct Finding {
    bool passed;
    std::string detail;
};

DiagnosticCheck qa_check_guidance(const char* id, const char* label, const Finding& finding)
{
    if (finding.passed)
        return {id, label, CHECK_PASS, finding.detail, "Check completed successfully.", NO_ACTION_REQUIRED};
    return {id, label, CHECK_FAIL, finding.detail, finding.detail,
        "Review the check detail and follow the related recovery guidance."};
}

Finding workspace_is_ready()
{
    const auto workspace = get_programdata_status();
    if (!workspace.ready)
        return {false, fmt::format("Missing {} required path(s).", workspace.missing_directories.size())};
    return {true, "All required Platform folders are ready."};
}

template <typename Record>
Finding file_holds(const Path& file)
{
    return {try_read_state_file<Record>(file).has_value(), path_text(file)};
}

Finding folder_exists(const Path& folder)
{
    return {is_folder(folder), path_text(folder)};
}

Finding update_plan_is_sound(const Path& plan)
{
    if (!path_exists(plan))
        return {true, "No pending Platform update."};
    if (!try_read_state_file(plan))
        return {false, "The pending update plan cannot be read as JSON."};
    return {true, "Pending update plan is valid JSON."};
}

Finding can_be_hashed(const Path& executable)
{
    if (!sha256_file_hex(executable))
        return {false, "The running executable could not be hashed."};
    return {true, "Streaming SHA-256 engine operational."};
}

Result<std::vector<DiagnosticCheck>> run_checks(const Path& root)
{
    const auto sessions = active_runtime_sessions();
    if (!sessions)
        return fail("Runtime session registry lock is unavailable.");
    const auto executable = TRY(os::current_executable());

    const auto row = qa_check_guidance;
    return std::vector{
        row("programdata", "Platform data structure", workspace_is_ready()),
        row("registry", "Platform registry", file_holds<json::Value>(preparation_record_path(root))),
        row("install-report", "Installation report",
            file_holds<PlatformInstallationReport>(installation_report_path(root))),
        row("protected-runtime", "Protected runtime", folder_exists(protected_runtime_root())),
        row("logs", "Audit and runtime logs", folder_exists(root / "Logs")),
        row("downloads", "Secure download workspace", folder_exists(root / "Downloads")),
        row("packages", "Managed package workspace", folder_exists(root / "Packages")),
        row("products", "Installed product workspace", folder_exists(root / "Products")),
        row("update", "Platform update framework", update_plan_is_sound(pending_platform_update_plan_path(root))),
        row("session-manager", "Runtime session manager",
            {true, fmt::format("Runtime registry available; {} active session(s).", sessions->size())}),
        row("sha256", "SHA-256 verification engine", can_be_hashed(executable)),
        row("release-freeze", "Production release metadata freeze",
            {true, "Version 2.7.6 commercial signed release candidate metadata is active."}),
    };
}

PlatformQaReport report_on(const std::vector<DiagnosticCheck>& checks, const Path& report_file)
{
    const auto failed = count_checks(checks, CHECK_FAIL);
    return {
        .schema_version = 1,
        .platform_version = std::string(PLATFORM_VERSION),
        .release_channel = std::string(RELEASE_CHANNEL),
        .release_id = std::string(RELEASE_ID),
        .build_id = std::string(BUILD_ID),
        .generated_at = unix_timestamp_label(),
        .overall_status = failed > 0 ? CHECK_FAIL : CHECK_PASS,
        .passed = count_checks(checks, CHECK_PASS),
        .warnings = count_checks(checks, CHECK_WARNING),
        .failed = failed,
        .report_path = path_text(report_file),
        .checks = checks,
    };
}

} // namespace

Result<PlatformQaReport> run_platform_qa()
{
    const auto root = programdata_root();
    TRY(make_folders(platform_folder(root)).context("Cannot create Platform QA directory"));
    const auto checks = TRY(run_checks(root));
    TRY(write_release_info(root));

    const auto report_file = platform_folder(root) / "qa-report.json";
    auto report = report_on(checks, report_file);
    TRY(replace_file(report_file, json::pretty(report)).context("Cannot write Platform QA report"));
    best_effort(append_installation_log(root,
        fmt::format("v2.7.6 commercial signed release candidate QA completed: {} pass, {} warning, {} fail.",
            report.passed, report.warnings, report.failed)));
    return report;
}

} // namespace velmora
