#pragma once

#include "archive/zip_reader.h"

#include <stop_token>

namespace velmora {

inline constexpr uint64_t MAX_UNPACKED_ENTRIES = 20'000;
inline constexpr uint64_t MAX_UNPACKED_BYTES = 2 * GIB;

// One message for each entry that is a link, or whose name is unsafe or repeated.
std::vector<std::string> entry_faults(const ZipReader& archive);

struct Unpacked {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

// Into a folder that is empty or not there yet. After a failure the folder is gone. A stop is heeded between the
// pieces written, and fails with unpacking_stopped().
Result<Unpacked> unpack(ZipReader& archive, const Path& folder, const std::stop_token& stop = {});
Error unpacking_stopped();

} // namespace velmora
