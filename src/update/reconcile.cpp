#include "update/reconcile.h"

#include "common/clock.h"
#include "os/hold.h"
#include "storage/logs.h"
#include "storage/state_file.h"
#include "update/authority.h"
#include "update/paths.h"
#include "update/plan.h"

namespace velmora {
namespace {

Result<> record_completion(UpdateAuthority& authority)
{
    authority->latest_version = PLATFORM_VERSION;
    authority->state = STATE_UP_TO_DATE;
    authority->source = "Completed Customer Self-Update";
    authority->staged_path.clear();
    authority->downloaded_bytes = 0;
    authority->last_error.clear();
    TRY(authority.save().context("Cannot reconcile completed Platform update"));

    best_effort(remove_pending_plan());
    best_effort(append_installation_log(programdata_root(),
        fmt::format("M4.3 Platform self-update reconciled successfully at version {}.", PLATFORM_VERSION)));
    return {};
}

void record_missed_target(UpdateAuthority& authority, std::string_view target)
{
    authority->state = STATE_ERROR;
    authority->last_error = fmt::format("The update installer did not activate target version {}. "
                                        "The previous Platform installation remains available.",
        target);
    best_effort(authority.save());
}

} // namespace

Result<> reconcile_pending_platform_update()
{
    const auto path = pending_platform_update_plan_path(programdata_root());
    if (!is_file(path))
        return {};
    // A living process holds a plan while its update is under way: the Platform that wrote it still runs, or the
    // hand-off is still installing. Its outcome is not known yet.
    const auto alone =
        TRY(os::hold_alone(pending_platform_update_lock_path()).context("Cannot read pending Platform update plan"));
    if (!alone)
        return {};
    // The build before the lock file held the plan itself, which it wrote for its user alone. Older ones held nothing.
    if (TRY(os::is_held_itself(path).context("Cannot read pending Platform update plan")))
        return {};
    const auto plan = TRY(read_state_file(path, "pending Platform update plan"));
    const auto target = plan["targetVersion"].as_string().value_or("");

    auto authority = TRY(load_platform_update_authority());
    authority->checked_at = unix_timestamp_label();
    if (target == PLATFORM_VERSION)
        return record_completion(authority);
    record_missed_target(authority, target);
    return {};
}

} // namespace velmora
