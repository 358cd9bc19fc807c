#pragma once

#include "common/file.h"
#include "os/process.h"

#include <functional>
#include <memory>

namespace velmora::os {

// The right to be the user's one running instance on a workspace, whatever the session's variables say. The system
// takes it back when the process ends, however it ends.
class SingleInstance {
public:
    // Null when another instance runs on the workspace, which then has received the command line. Refuses an instance
    // of another user. Holds a lock file in `lock_folder`, a path without links, making the folders that are missing.
    // Where no other user is kept off that file, or it cannot be made or written, as in a read-only home or on a full
    // disk, the start meets the others at a name that another user could take first. Neither the home nor the
    // workspace need be writable.
    static Result<std::unique_ptr<SingleInstance>> claim(
        const Path& workspace, const Result<Path>& lock_folder, const CommandLine& command_line);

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
