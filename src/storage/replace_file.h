#pragma once

#include "common/file.h"
#include "os/files.h"

namespace velmora {

struct ReplaceOptions {
    os::Access access = os::Access::Shared;
    // For a caller whose error texts tell the two steps apart; without them the error is the bare cause.
    std::string_view write_context;
    std::string_view commit_context;
};

// The one way to write a state file. Whatever stops it (a full disk, a crash, a power cut), the path holds the whole
// old content or the whole new content. The folder must exist.
Result<> replace_file(const Path& path, std::string_view content, const ReplaceOptions& options = {});

// The new content waits in a sibling of the file, "<name>.<16 hexadecimal digits>.tmp", which only a crash leaves
// behind; the name is cut short where the sibling's would not fit its folder. The first replacement of a file in a
// process, and one an hour after that, removes those that are files over an hour old. These are what crashed
// replacements of the file may have left, "<name>.tmp" of earlier versions too, for whoever clears it away at once.
std::vector<Path> leftover_siblings(const Path& path);

// Keeps a damaged state file for whoever wants to look: "name.json" becomes "name.invalid-unix-<seconds>.json".
Result<Path> move_aside(const Path& path);

} // namespace velmora
