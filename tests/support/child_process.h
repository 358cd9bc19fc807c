#pragma once

#include "common/file.h"
#include "os/process.h"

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

} // namespace velmora
