#pragma once

#include "install/release_folders.h"
#include "packages/protected_package.h"
#include "records/download.h"

// A release is put together beside its final place, where nothing refers to it. All that is written is synced.
namespace velmora {

// Also clears away what interrupted installations, of any product, have staged.
Result<ReleaseFolders> begin_staging(std::string_view product_id);
void discard_staging(const ReleaseFolders& staging);

struct StagedPackage {
    ProtectedPackage package; // The copy, fully checked.
    std::string sha256;
};

// The source may change at any moment, so it is the copy that is verified, and compared with what was `expected`.
Result<StagedPackage> stage_package(
    const ReleaseFolders& staging, const Path& source, const ProtectedPackageInspection& expected);

Result<> stage_receipt(const ReleaseFolders& staging, const InstallReceipt& receipt);

} // namespace velmora
