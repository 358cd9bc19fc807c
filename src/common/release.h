#pragma once

#include "common/build_settings.h"

#include <string_view>

// How this release names itself in records and reports. The older labels do not follow PLATFORM_VERSION: stored
// records and the support team know them as they are.
namespace velmora {

inline constexpr std::string_view PLATFORM_NAME = "Velmora Platform";
inline constexpr std::string_view RELEASE_CHANNEL = "STABLE";
inline constexpr std::string_view RELEASE_ID = "v2.7.24-PUBLISHED-RELEASE-ROLLBACK";
inline constexpr std::string_view BUILD_ID = "v2.7.6-commercial-signed-rc";
inline constexpr std::string_view INSTALLER_BUILD =
    "v2.7.6 M4.5.6 Production Shortcut Target Authority & Installed Products Shortcut Recovery";

} // namespace velmora
