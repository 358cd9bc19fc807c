#pragma once

#include "install/release_folders.h"

// The registry record says which folders are the installed ones, and saving it is the one step that installs. Until
// then the folders that it names are not touched. So a failure or a crash at any point leaves one whole release.
namespace velmora {

// After a failure the earlier release is still the installed one.
Result<> commit_release(
    const ReleaseFolders& staging, const ReleaseFolders& target, const ProductPackageRecord& record, bool has_module);

void remove_other_releases(const ReleaseFolders& installed);

} // namespace velmora
