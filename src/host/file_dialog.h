#pragma once

#include "common/file.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::host {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // Without the dot.
};

struct FileDialogOptions {
    bool multiple = false;
    bool directory = false;
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
};

// Called on the main thread; with no path when the user has cancelled.
using OnFilesPicked = std::move_only_function<void(const std::vector<Path>&)>;

} // namespace velmora::host
