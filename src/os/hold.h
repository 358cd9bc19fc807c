#pragma once

#include "common/file.h"

#include <optional>

// Claims on a file or folder that every process of the computer sees, so that one never clears away what another still
// uses. The system takes a claim back when its Hold goes or its process ends, however it ends; a program that the
// holder starts does not share it. Where a file system keeps no locks, as some network disks, a Hold holds nothing
// and a clean-up takes it all.
namespace velmora::os {

class Hold {
public:
    // Takes over a descriptor that holds a lock.
    explicit Hold(int descriptor);
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold other) noexcept;
    ~Hold();

    // Another Hold of the same claim, which lasts until both have gone.
    Result<Hold> share() const;
    // For the code that gives a child its share.
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// Shares the path's file or folder, never what a link there leads to, with its other users. Waits while a clean-up
// holds it alone, which lasts only as long as that work, and fails where that takes longer than half a minute.
Result<Hold> hold_in_use(const Path& path);

// Nothing while any other holder, in this process too, has it in any way, or where it cannot be opened at all, such as
// another user's. Nothing too when the path no longer names what it holds: what was put there meanwhile may be held.
Result<std::optional<Hold>> hold_alone(const Path& path);

} // namespace velmora::os
