#pragma once

#include "common/file.h"
#include "records/registry.h"

// Where installed products lie in the workspace. An id enters a path only as its key, so it cannot climb out;
// whoever writes there must refuse one whose key is empty.
namespace velmora {

inline constexpr std::string_view INSTALLED_PACKAGE_NAME = "product-package.zip";
inline constexpr std::string_view INSTALL_RECEIPT_NAME = ".qz-product-install.json";
inline constexpr std::string_view RELEASES_FOLDER_NAME = "releases";
inline constexpr std::string_view RUNTIME_CACHE_NAME = "RuntimeCache";
// In a cache of runs, the lock file of the claims on it, which is not a run.
inline constexpr std::string_view RUNTIME_CACHE_LOCK_NAME = ".lock";

Path protected_runtime_root();
Path product_releases_folder(std::string_view product_id);
// Holds one folder of decrypted files for each run.
Path product_runtime_cache(std::string_view product_id);

Path trusted_modules_root();
Path product_modules_folder(std::string_view product_id);

// Empty for a record without an install path.
Path installed_package_path(const ProductPackageRecord& record);
Path install_receipt_path(const ProductPackageRecord& record);

} // namespace velmora
