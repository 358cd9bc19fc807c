#pragma once

#include "diagnostics/snapshot.h"
#include "records/diagnostics.h"

namespace velmora {

// The rows of a diagnosis: eleven for a client, three more for the administrator.
std::vector<DiagnosticCheck> check_protected_pipeline(const DiagnosticSnapshot& snapshot);

} // namespace velmora
