#pragma once

#include "records/download.h"

namespace velmora {

// Asks the cloud to pack one release for this computer and to grant its download. Runs on a worker.
Result<SecureDownloadGrant> create_package_download_session(
    std::string_view url, std::string_view product_id, uint64_t revision, std::string_view package_id);

bool is_download_token(std::string_view text);

} // namespace velmora
