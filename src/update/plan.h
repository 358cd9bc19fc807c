#pragma once

#include "os/hold.h"
#include "records/installation.h"
#include "records/update.h"

// The pending plan tells the next start that an update was set in motion, and for which version.
namespace velmora {

// Adds the running version and the time to these members, and replaces any earlier plan. The error is the bare cause.
// This process holds the plan in use from then on, for as long as it lives, since the update is under way until this
// process or the hand-off that shares the hold has ended: only then can a start tell whether it came true.
Result<> write_pending_plan(json::Object plan);
// Also lets go of it.
Result<> remove_pending_plan();
// For the hand-off's script. Fails where this process holds no plan.
Result<os::Hold> share_pending_plan_hold();

// For an installer that the customer has on this computer and will run by hand.
Result<PlatformInstallationStatus> prepare_platform_update(const PlatformUpdatePlanRequest& request);

Result<PlatformInstallationStatus> cancel_platform_update();

} // namespace velmora
