/*
 * Writes and removes the pending plan and keeps this process's claim on it. The claim is a hold on
 * a separate lock file, stored in HELD_PLAN: writing a plan fills it, removing the plan empties
 * it, and the hand-off takes a share of it for its script. Plans for an installer run by hand pass
 * through the same two functions.
 */
#include "update/plan.h"

#include "common/clock.h"
#include "common/guarded.h"
#include "common/text.h"
#include "crypto/sha256.h"
#include "storage/logs.h"
#include "storage/replace_file.h"
#include "update/paths.h"
#include "workspace/installation_status.h"

namespace velmora {
namespace {

// The plan that this process wrote last.
Guarded<std::optional<os::Hold>> HELD_PLAN;

// An empty argument lets go of the hold, and a new one takes the place of the earlier one.
void keep_hold(std::optional<os::Hold> hold)
{
    if (const auto held = HELD_PLAN.lock())
        *held = std::move(hold);
}

Result<> verify_package(const Path& package, std::string_view expected_sha256)
{
    if (!is_file(package))
        return fail("The selected Platform update package does not exist.");
    // Checked before the file is hashed, so a malformed digest is reported as such and not as a
    // mismatch.
    if (!is_sha256_hex(expected_sha256))
        return fail("The Platform update SHA-256 value is invalid.");
    if (TRY(sha256_file_hex(package)) != expected_sha256)
        return fail("The Platform update package failed SHA-256 verification.");
    return {};
}

} // namespace

Result<> write_pending_plan(json::Object plan)
{
    plan["currentVersion"] = PLATFORM_VERSION;
    plan["preparedAt"] = unix_timestamp_label();
    // Held before the plan is in place, so that no start ever finds it free. A start that is settling the earlier plan
    // holds it alone; waiting for that keeps it from removing this one.
    auto held = TRY(os::hold_in_use(pending_platform_update_lock_path()));
    // If this fails, HELD_PLAN still has what it held before, since the new hold is stored only
    // after the file is in place.
    TRY(replace_file(
        pending_platform_update_plan_path(programdata_root()), json::pretty(plan), {.access = os::Access::OwnerOnly}));
    keep_hold(std::move(held));
    return {};
}

Result<> remove_pending_plan()
{
    // The file goes first. If it cannot be removed, the hold stays, and no start can judge a plan
    // that is still there.
    TRY(remove_if_present(pending_platform_update_plan_path(programdata_root())));
    keep_hold(std::nullopt);
    return {};
}

Result<os::Hold> share_pending_plan_hold()
{
    const auto held = HELD_PLAN.lock();
    if (!held || !*held)
        return fail("This process holds no pending Platform update plan.");
    return (*held)->share();
}

Result<PlatformInstallationStatus> prepare_platform_update(const PlatformUpdatePlanRequest& request)
{
    const Path package = trim(request.package_path);
    // verify_package compares exactly, so blanks and capitals go first: " AB12 " would become
    // "ab12".
    const auto sha256 = ascii_lower(trim(request.expected_sha256));
    // Comes before the first write, so a refused package leaves an earlier plan in place.
    TRY(verify_package(package, sha256));

    const json::Object plan = {
        {"schemaVersion", 1},
        {"state", "ready_for_installer"},
        {"targetVersion", trim(request.target_version)},
        {"packagePath", path_text(package)},
        {"sha256", sha256},
        {"preserveDirectories", json::Array{"Products", "Registry", "Backups", "Logs"}},
    };
    TRY(make_folders(platform_update_folder()).context("Cannot create Platform update directory"));
    TRY(write_pending_plan(plan).context("Cannot save Platform update plan"));
    best_effort(append_installation_log(
        programdata_root(), "Verified Platform update package prepared for installer handoff."));
    return verify_platform_installation();
}

Result<PlatformInstallationStatus> cancel_platform_update()
{
    TRY(remove_pending_plan().context("Cannot remove Platform update plan"));
    best_effort(append_installation_log(programdata_root(), "Pending Platform update plan cancelled."));
    return verify_platform_installation();
}

} // namespace velmora
