#include "common/clock.h"

#include <algorithm>
#include <chrono>

namespace velmora {

uint64_t unix_time_secs()
{
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    return static_cast<uint64_t>(std::max<int64_t>(now.time_since_epoch().count(), 0));
}

std::string unix_timestamp_label(uint64_t seconds)
{
    return "unix:" + std::to_string(seconds);
}

} // namespace velmora
