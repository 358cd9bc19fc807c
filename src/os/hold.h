#pragma once

#include "common/file.h"

#include <chrono>
#include <optional>

// Claims that every process of the computer sees, so that one never clears away what another still uses. The system
// takes a claim back when its Hold goes or its process ends, however it ends; a program that the holder starts does not
// share it. Where a file system keeps no locks, as some network disks, a Hold holds nothing and a clean-up takes it
// all.
//
// A claim rests on a lock file of its own, which only processes of this user can ever have opened: it is made owner
// only from its creation, and one that another owns or that others may open, or a link, a pipe or a socket at its name,
// is replaced by a new file, never used; a folder there is an error. Whoever opened the old one keeps only that. Only a
// disk that shows every file as open to others, such as one made for another system, or a read-only one has its lock
// files used as they are.
namespace velmora::os {

// How long a claim waits for another holder of ours, whose work on the claimed things is done within moments. A command
// that waits for it may run on the main thread.
inline constexpr std::chrono::milliseconds A_MOMENT = std::chrono::seconds(2);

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

// Shares the claim with its other users. Waits while a clean-up holds it alone, and fails where that lasts longer than
// a moment.
Result<Hold> hold_in_use(const Path& lock_file);

// Nothing while any other holder, in this process too, has it in any way, once that has lasted the time given; nothing
// too where this user may not make the lock file, such as in another user's folder.
Result<std::optional<Hold>> hold_alone(const Path& lock_file, std::chrono::milliseconds patience = {});

// Whether another process holds the file itself in any way, as builds before lock files held what they protected. Only
// this user's regular file that others may not open counts: a claim on one that others could open may be anybody's.
Result<bool> is_held_itself(const Path& file);

} // namespace velmora::os
