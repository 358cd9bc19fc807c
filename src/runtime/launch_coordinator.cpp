#include "runtime/launch_coordinator.h"

#include "common/guarded.h"

#include <map>
#include <ranges>

namespace velmora {
namespace {

struct Launches {
    // Each launch has a stop of its own, so that a later launch of the product does not inherit it.
    std::map<std::string, std::stop_source> under_way;
    // Asked under the lock, so that a launch either begins before the end of the process, and is waited for, or not
    // at all.
    bool closing = false;
};

Guarded<Launches> LAUNCH_COORDINATOR;

} // namespace

Result<std::optional<std::stop_token>> try_begin_launch(const std::string& key)
{
    const auto launches = LAUNCH_COORDINATOR.lock();
    if (!launches)
        return fail("Protected runtime launch coordinator is unavailable.");
    if (launches->closing)
        return fail("The Platform is closing; the protected product was not started.");
    const auto [launch, begun] = launches->under_way.try_emplace(key);
    return begun ? std::optional(launch->second.get_token()) : std::nullopt;
}

void end_launch(const std::string& key)
{
    if (const auto launches = LAUNCH_COORDINATOR.lock())
        launches->under_way.erase(key);
}

Result<std::vector<std::string>> launches_in_progress()
{
    const auto launches = LAUNCH_COORDINATOR.lock();
    if (!launches)
        return fail("Runtime launch coordinator is unavailable.");
    const auto keys = std::views::keys(launches->under_way);
    return std::vector(keys.begin(), keys.end());
}

void stop_launch(const std::string& key)
{
    const auto launches = LAUNCH_COORDINATOR.lock();
    if (!launches)
        return;
    if (const auto launch = launches->under_way.find(key); launch != launches->under_way.end())
        launch->second.request_stop();
}

bool stop_launches()
{
    const auto launches = LAUNCH_COORDINATOR.lock();
    if (!launches)
        return false; // Then none can begin either.
    launches->closing = true;
    for (auto& stop : std::views::values(launches->under_way))
        stop.request_stop();
    return !launches->under_way.empty();
}

} // namespace velmora
