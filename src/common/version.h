#pragma once

#include "common/result.h"

#include <compare>
#include <cstdint>
#include <string_view>

namespace velmora {

// Pre-release and build parts ("-rc1", "+7") take no part in the order.
struct Version {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t patch = 0;

    auto operator<=>(const Version&) const = default;
};

// Strict: exactly three numbers.
Result<Version> parse_semantic_version(std::string_view text);

// Lenient, for ordering only: whatever is missing or is not a number counts as 0.
Version version_sort_key(std::string_view text);

// Three runs of digits, however long.
bool is_valid_platform_version(std::string_view text);

} // namespace velmora
