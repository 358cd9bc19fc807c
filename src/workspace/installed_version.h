#pragma once

#include "records/installation.h"

namespace velmora {

// The version that the installer registered; else the one it registered once; else the built-in one.
InstalledPlatformVersionAuthority get_installed_platform_version_authority();

} // namespace velmora
