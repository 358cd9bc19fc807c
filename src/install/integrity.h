#pragma once

#include "records/download.h"

namespace velmora {

// Compares a download with its grant, and records the outcome either way. Runs on a worker.
Result<PackageIntegrityResult> verify_package_integrity(std::string_view local_path, std::string_view expected_sha256,
    uint64_t expected_size, std::string_view package_id, uint64_t revision);

} // namespace velmora
