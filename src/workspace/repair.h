#pragma once

#include "common/result.h"
#include "records/installation.h"

namespace velmora {

// Restores what is missing of the workspace and reports each thing that it did. It deletes nothing. A step that fails
// is listed in the report and the next one still runs.
Result<PlatformRepairResult> repair_platform_installation();

} // namespace velmora
