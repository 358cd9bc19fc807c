#pragma once

#include "common/file.h"
#include "os/process.h"

#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

// A server that a test talks to through its standard input and output. It ends with this object, or with the test's
// process when that crashes.
class ChildProcess {
public:
    explicit ChildProcess(const os::CommandLine& command);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    void write(std::string_view text);
    void close_input() { input_.reset(); }
    // Without its line end. The end of the output ends the test.
    std::string read_line();
    void signal(int number) const;

private:
    int id_ = 0;
    std::optional<File> input_;
    std::optional<File> output_;
};

// Work done in a fork of the test's process, so that a test can bound it in time or run it in several processes at
// once. The failed expectations of the work show as usual and end the fork with 1, as an exception does. It ends with
// this object, or with the test's process.
class ForkedWork {
public:
    explicit ForkedWork(const std::function<void()>& work);
    ForkedWork(const ForkedWork&) = delete;
    ForkedWork& operator=(const ForkedWork&) = delete;
    ~ForkedWork();

    bool running();
    // False when it fails, or is still at work after that time.
    bool succeeds_within(std::chrono::milliseconds time);

private:
    int id_ = 0;
    std::optional<int> status_;
};

// Work done in a fork that then stays, keeping what the work made, until this object ends it as a crash would: with
// SIGKILL. What is to be kept must live outside the work, such as in the test's own variables. Returns once the work is
// done, and throws when it failed.
class LingeringFork {
public:
    explicit LingeringFork(const std::function<void()>& work);

private:
    std::optional<ForkedWork> fork_;
};

} // namespace velmora
