#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Whole seconds since 1970; 0 when the clock reads earlier.
uint64_t unix_time_secs();

// "unix:<seconds>", the time stamp of every record and log line.
std::string unix_timestamp_label(uint64_t seconds = unix_time_secs());

} // namespace velmora
