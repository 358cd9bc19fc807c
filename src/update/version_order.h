#pragma once

#include <string_view>

namespace velmora {

// -1, 0 or 1 when a is older than, equal to or newer than b. Any text is a version: it is cut at ".", "+" and "-", and
// a piece that is missing or no number counts as 0. So 2.7.24-beta equals 2.7.24, and 2.7.24+1 is newer.
int compare_platform_versions(std::string_view a, std::string_view b);

bool is_newer_than_running_platform(std::string_view version);

} // namespace velmora
