#include "runtime/launch_coordinator.h"

#include "common/guarded.h"

#include <set>

namespace velmora {
namespace {

struct Launches {
    std::set<std::string> keys;
    // Asked under the lock, so that a launch either begins before the stop, and is waited for, or not at all.
    std::stop_source stop;
};

Guarded<Launches> LAUNCH_COORDINATOR;

} // namespace

Result<bool> try_begin_launch(const std::string& key)
{
    const auto launches = LAUNCH_COORDINATOR.lock();
    if (!launches)
        return fail("Protected runtime launch coordinator is unavailable.");
    if (launches->stop.stop_requested())
        return fail("The Platform is closing; the protected product was not started.");
    return launches->keys.insert(key).second;
}

void end_launch(const std::string& key)
{
    if (const auto launches = LAUNCH_COORDINATOR.lock())
        launches->keys.erase(key);
}

Result<std::vector<std::string>> launches_in_progress()
{
    const auto launches = LAUNCH_COORDINATOR.lock();
    if (!launches)
        return fail("Runtime launch coordinator is unavailable.");
    return std::vector(launches->keys.begin(), launches->keys.end());
}

bool stop_launches()
{
    const auto launches = LAUNCH_COORDINATOR.lock();
    if (!launches)
        return false; // Then none can begin either.
    launches->stop.request_stop();
    return !launches->keys.empty();
}

std::stop_token launch_stop_token()
{
    const auto launches = LAUNCH_COORDINATOR.lock();
    return launches ? launches->stop.get_token() : std::stop_token();
}

} // namespace velmora
