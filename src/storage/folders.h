#pragma once

#include "common/file.h"

namespace velmora {

// The workspace. It may not exist yet.
Path programdata_root();

// This program's folder among the user's settings, created when it is missing.
Result<Path> app_config_dir();

// Its folders among the user's caches and data. They may not exist yet.
Result<Path> app_cache_dir();
Result<Path> app_data_dir();

} // namespace velmora
