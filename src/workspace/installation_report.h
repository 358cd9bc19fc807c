#pragma once

#include "common/result.h"
#include "records/installation.h"

namespace velmora {

// Rebuilds install-report.json from the state of the machine. Only the first report's date is carried over.
Result<PlatformInstallationReport> write_platform_installation_report(
    const ProgramDataStatus& workspace, std::string_view verification_status);

} // namespace velmora
