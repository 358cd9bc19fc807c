#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct RawEntry {
    std::string name;
    std::string content;
    bool deflated = false;
    uint32_t mode = 0100644;
    std::optional<uint32_t> declared_size; // In place of the true one.
    bool encrypted = false;                // Only marked so: the content stays as it is.
};

inline constexpr uint32_t LINK_MODE = 0120777;

// The bytes of a ZIP with exactly these entries, also those that no honest library would write.
std::string raw_zip(const std::vector<RawEntry>& entries);

} // namespace velmora
