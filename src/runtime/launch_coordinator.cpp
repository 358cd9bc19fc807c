#include "runtime/launch_coordinator.h"

#include "common/guarded.h"

#include <set>

namespace velmora {
namespace {

Guarded<std::set<std::string>> LAUNCH_COORDINATOR;

} // namespace

Result<bool> try_begin_launch(const std::string& key)
{
    const auto keys = LAUNCH_COORDINATOR.lock();
    if (!keys)
        return fail("Protected runtime launch coordinator is unavailable.");
    return keys->insert(key).second;
}

void end_launch(const std::string& key)
{
    if (const auto keys = LAUNCH_COORDINATOR.lock())
        keys->erase(key);
}

Result<std::vector<std::string>> launches_in_progress()
{
    const auto keys = LAUNCH_COORDINATOR.lock();
    if (!keys)
        return fail("Runtime launch coordinator is unavailable.");
    return std::vector(keys->begin(), keys->end());
}

} // namespace velmora
