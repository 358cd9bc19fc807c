#pragma once

#include "diagnostics/snapshot.h"
#include "records/diagnostics.h"

namespace velmora {

// What Support reads in diagnostic-report.json: the outcome, the state behind it and the beginning of each log.
// It is scrubbed of secrets already. Scrubbing its written text again would break the JSON.
json::Value diagnostic_report_document(const DiagnosticReport& report, const DiagnosticSnapshot& snapshot);

} // namespace velmora
