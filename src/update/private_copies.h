#pragma once

#include "common/file.h"

#include <vector>

// The script runs the installer, and may put the snapshot back, as administrator and after we have ended. Others may
// be able to move folders of the workspace, and so to swap either file there once we have checked it, so the script
// takes both from copies in a place of this user's own.
namespace velmora {

class PrivateCopies {
public:
    PrivateCopies() = default;
    PrivateCopies(const PrivateCopies&) = delete;
    PrivateCopies& operator=(const PrivateCopies&) = delete;
    // Unless they were kept, removes the copies and the folders made for them.
    ~PrivateCopies();

    // The first of the cache, the runtime folder and a new folder among the temporary files that can be made, may be
    // written and lets programs run. Refuses a place that another user could change rather than pass it by.
    Result<> choose_place();
    // A new file of the user's alone in platform-update/<kind>/ of that place, "installer" or "rollback".
    Result<Path> write(std::string_view kind, const Path& name, ByteView bytes);
    // Once the script has them.
    void keep() { kept_ = true; }

private:
    void discard();

    Path folder_;
    std::vector<Path> made_; // Files and folders, in the order made.
    bool kept_ = false;
};

} // namespace velmora
