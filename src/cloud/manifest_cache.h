#pragma once

#include "common/file.h"
#include "records/catalogue.h"

// The last valid manifest of the customer who signed in last.
namespace velmora {

Result<Path> cloud_manifest_cache_path();

// Validates it again: the file is the user's to edit, and the Platform may have been updated since.
Result<CloudProductManifest> load_cached_cloud_manifest();
Result<> write_cloud_manifest_cache(const CloudProductManifest& manifest);
Result<> remove_cloud_manifest_cache();

} // namespace velmora
