#pragma once

#include "diagnostics/path_mask.h"
#include "diagnostics/snapshot.h"
#include "records/diagnostics.h"

namespace velmora {

// What Support reads in diagnostic-report.json: the outcome, the state behind it and the newest lines of each log.
// It is scrubbed of secrets and masked already. Scrubbing its written text again would break the JSON.
json::Value diagnostic_report_document(
    const DiagnosticReport& report, const DiagnosticSnapshot& snapshot, const LocalPathMask& mask);

// A line log grows by one line per write, which a reader may meet half done; a document is replaced whole.
enum class LogShape { Lines, Document };

// The newest whole lines of a log, at most `limit` bytes of them, masked. Only a regular file of that name is read:
// what a link there leads to is not the workspace's.
json::Object read_log_file_summary(const Path& path, size_t limit, LogShape shape, const LocalPathMask& mask = {});

} // namespace velmora
