#pragma once

#include "common/result.h"
#include "records/installation.h"

namespace velmora {

// From the stored report; without one, it verifies.
Result<PlatformInstallationStatus> get_platform_installation_status();

// Checks the workspace and rewrites the report. A workspace that needs repair is an answer, not an error.
Result<PlatformInstallationStatus> verify_platform_installation();

// Joins a report with the manifest and the product registry as they are now.
PlatformInstallationStatus build_platform_installation_status(
    const PlatformInstallationReport& report, std::optional<std::string> error);

} // namespace velmora
