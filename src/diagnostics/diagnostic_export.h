#pragma once

#include "records/diagnostics.h"

namespace velmora {

inline constexpr std::string_view DIAGNOSTIC_ZIP_PREFIX = "DalvoryDiagnostics_v";

// Diagnoses this computer and leaves a ZIP for Support in the Downloads folder. Nothing is uploaded.
// "admin", "developer" and "administrator" name the administrator; any other audience is a client.
Result<DiagnosticReport> run_protected_pipeline_diagnostics(std::string_view audience);

} // namespace velmora
