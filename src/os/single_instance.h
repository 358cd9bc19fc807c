#pragma once

#include "os/process.h"

#include <functional>
#include <memory>

namespace velmora::os {

// The right to be the user's one running instance. The system takes it back when the process ends, however it ends.
class SingleInstance {
public:
    // Null when another instance runs, which then has received the command line.
    static Result<std::unique_ptr<SingleInstance>> claim(const CommandLine& command_line);

    virtual ~SingleInstance() = default;

    // Calls back on a thread of its own for each later start, also for those that were already waiting. A later start
    // ends when the call has returned; should this process end first, it takes over instead.
    virtual void listen(std::function<void(CommandLine)> on_later_start) = 0;
};

} // namespace velmora::os
