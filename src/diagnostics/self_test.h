#pragma once

#include "records/diagnostics.h"

namespace velmora {

// Twelve checks of this installation, kept in qa-report.json. They repair nothing, and what they find wrong is a
// failed row, never an error.
Result<PlatformQaReport> run_platform_qa();

} // namespace velmora
