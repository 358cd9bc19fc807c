#pragma once

#include "common/file.h"

namespace velmora {

// Describes the running build in release-info.json, for the support team, and gives that file's path.
Result<Path> write_release_info(const Path& root);

} // namespace velmora
