#pragma once

#include "install/release_folders.h"
#include "os/hold.h"
#include "packages/protected_package.h"
#include "records/download.h"

// A release is put together beside its final place, where nothing refers to it. All that is written is synced.
namespace velmora {

// The staging of one product, which its installation holds alone for as long as this lives, so that no other
// installation, of this program or of another on the workspace, uses it or clears it away.
struct Staging : ReleaseFolders {
    os::Hold hold;
};

// Also clears away what ended installations, of any product, have staged. Fails where another installation of the
// product holds its staging for longer than a moment.
Result<Staging> begin_staging(std::string_view product_id);
void discard_staging(const Staging& staging);

struct StagedPackage {
    ProtectedPackage package; // The copy, fully checked.
    std::string sha256;
};

// The source may change at any moment, so it is the copy that is verified, and compared with what was `expected`.
Result<StagedPackage> stage_package(
    const ReleaseFolders& staging, const Path& source, const ProtectedPackageInspection& expected);

Result<> stage_receipt(const ReleaseFolders& staging, const InstallReceipt& receipt);

} // namespace velmora
