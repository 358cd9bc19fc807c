/*
 * Records a failed product download as one JSON line in the protected runtime audit log. The texts
 * are cleaned and cut before they go into the object, and a failed append is the caller's to
 * handle.
 */
#include "diagnostics/download_failure.h"

#include "common/clock.h"
#include "common/text.h"
#include "json/json.h"
#include "json/redaction.h"
#include "storage/folders.h"
#include "storage/logs.h"

namespace velmora {
namespace {

constexpr LogNames AUDIT_LOG{
    "protected-runtime-audit.jsonl", "product download diagnostics", "product download diagnostics log"};

// The cut comes last, so the limit applies to the text as it is logged.
std::string cleaned(std::string_view text, size_t limit)
{
    return std::string(first_characters(without_control_characters(text), limit));
}

} // namespace

// The diagnostic export reads a log of this name line by line, so each failure has to stay on a
// single line, which the compact form gives. The revision is a number and needs no cleaning.
Result<> record_product_download_failure(std::string_view product_id, std::string_view package_id, uint64_t revision,
    std::string_view phase, std::string_view error_code, std::string_view technical_error)
{
    const json::Object line{
        // Scrubbed first, while its line breaks still tell where a secret ends.
        {"detail", cleaned(redact_secret_text(technical_error), 1000)},
        {"errorCode", cleaned(error_code, 64)},
        {"event", "product_download_failure"},
        {"milestone", "M4.6.2a"},
        {"packageId", cleaned(package_id, 128)},
        {"phase", cleaned(phase, 32)},
        {"productId", cleaned(product_id, 128)},
        {"revision", revision},
        {"timestamp", unix_timestamp_label()},
    };
    return append_log_line(programdata_root(), AUDIT_LOG, json::compact(line));
}

} // namespace velmora
