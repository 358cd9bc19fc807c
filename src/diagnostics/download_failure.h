#pragma once

#include "common/result.h"

#include <cstdint>

namespace velmora {

// Appends what the page reports of a failed download to protected-runtime-audit.jsonl, scrubbed and cut short.
Result<> record_product_download_failure(std::string_view product_id, std::string_view package_id, uint64_t revision,
    std::string_view phase, std::string_view error_code, std::string_view technical_error);

} // namespace velmora
