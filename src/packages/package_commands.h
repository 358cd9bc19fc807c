#pragma once

#include "records/package.h"

namespace velmora {

Result<ProtectedPackageInspection> inspect_protected_product_package(std::string_view package_path);

// Decrypts in memory only. The current generation ignores the key.
Result<PayloadDecryptionCheck> verify_protected_payload_decryption(
    std::string_view package_path, std::string_view content_key_hex);

} // namespace velmora
