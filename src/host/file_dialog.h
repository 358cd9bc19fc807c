#pragma once

#include "common/file.h"
#include "records/file_dialog.h"

#include <functional>
#include <vector>

namespace velmora::host {

// Called on the main thread; with no path when the user has cancelled.
using OnFilesPicked = std::move_only_function<void(const std::vector<Path>&)>;

} // namespace velmora::host
