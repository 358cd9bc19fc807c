#pragma once

#include "common/bytes.h"
#include "records/download.h"

// A plain package is an unencrypted ZIP of web files. It is checked and unpacked into the user's cache, and no more:
// it is neither registered nor launched. Both commands run on a worker.
namespace velmora {

Result<PreparedPackageInstallation> prepare_downloaded_update_installation(ByteView file_bytes,
    std::string_view expected_sha256, uint64_t expected_size, std::string_view package_id, uint64_t revision,
    std::string_view product_id);

// The page also sends a name, a version and a build number, for which staging has no use.
Result<PreparedPackageInstallation> install_verified_package(std::string_view local_path,
    std::string_view expected_sha256, uint64_t expected_size, std::string_view package_id, uint64_t revision,
    std::string_view product_id, std::string_view product_name, std::string_view version,
    std::string_view build_number);

} // namespace velmora
