#pragma once

#include "records/diagnostics.h"

#include <algorithm>

// What the rows of the self-test and those of the diagnosis have in common.
namespace velmora {

inline constexpr auto CHECK_PASS = "PASS";
inline constexpr auto CHECK_WARNING = "WARNING";
inline constexpr auto CHECK_FAIL = "FAIL";

inline constexpr auto NO_ACTION_REQUIRED = "No action required.";

inline uint64_t count_checks(const std::vector<DiagnosticCheck>& checks, std::string_view status)
{
    return static_cast<uint64_t>(std::ranges::count(checks, status, &DiagnosticCheck::status));
}

} // namespace velmora
