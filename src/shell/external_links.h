#pragma once

#include "common/result.h"

#include <string_view>

// The two ways out to the user's desktop.
namespace velmora {

// Only the official site and the support address.
Result<> open_external_url(std::string_view url);

// Gives the folder's path.
Result<std::string> open_downloads_folder();

} // namespace velmora
