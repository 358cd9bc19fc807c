#pragma once

#include "common/result.h"

#include <string>
#include <string_view>

namespace velmora {

// A path written inside a package, with "/" as its separator. Joined to a folder, it cannot lead out of it.
Result<std::string> validate_package_relative_path(std::string_view path);

// The last component of a name that the cloud gave, if it is fit to name a downloaded file.
Result<std::string> validate_package_filename(std::string_view name);

} // namespace velmora
