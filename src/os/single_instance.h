#pragma once

#include "common/file.h"
#include "os/folders.h"
#include "os/process.h"

#include <functional>
#include <memory>

namespace velmora::os {

// The right to be the user's one running instance on a workspace, whatever the session's variables say. The system
// takes it back when the process ends, however it ends.
class SingleInstance {
public:
    // Null when another instance runs on the workspace, which then has received the command line. Refuses an instance
    // of another user. Holds the lock in each of `lock_folders`, paths without links, that it can open, so that it
    // meets every start that sees one of them, whichever others it sees: it makes the folders that are missing, and the
    // file in the first folder where it can write one. Also listens at a name that any user could take first, where
    // nobody has: starts that can hold no lock, as in a read-only home, meet there. Neither the home nor the workspace
    // need be writable. Never waits for a process of another user.
    static Result<std::unique_ptr<SingleInstance>> claim(
        const Path& workspace, std::span<const LockFolder> lock_folders, const CommandLine& command_line);

    virtual ~SingleInstance() = default;

    // Calls back on a thread of its own for each later start, also for those that were already waiting. A later start
    // ends when the call has returned; should this process end first, it takes over instead. A failure to take a start
    // in, such as a moment without free descriptors, leaves it waiting for the next try.
    virtual void listen(std::function<void(CommandLine)> on_later_start) = 0;

    // Once the process has begun to end, which leaves no time for destructors: later starts, those already waiting
    // too, are no longer taken in but wait for that end and take over, and nothing of this instance is in their way.
    virtual void withdraw() = 0;
};

} // namespace velmora::os
