#pragma once

#include "common/result.h"

// The page names the path, so both refuse anything but a diagnostic ZIP in a trusted folder. They answer the resolved
// path of what they have opened.
namespace velmora {

Result<std::string> open_diagnostic_zip(const std::string& path);
Result<std::string> open_diagnostic_folder(const std::string& path);

} // namespace velmora
