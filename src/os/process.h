#pragma once

#include "common/result.h"
#include "os/hold.h"

#include <string>
#include <vector>

// Child processes. No shell is involved: each argument reaches the child as it is.
namespace velmora::os {

// The program, by path or by a name on PATH, and its arguments.
using CommandLine = std::vector<std::string>;

struct ProcessOutput {
    bool succeeded = false;
    std::string standard_output;
};

// Waits for the child's end. An error means that it could not be started.
Result<ProcessOutput> run_and_capture(const CommandLine& command);

// The child lives on by itself, also after this process has ended.
Result<> start_detached(const CommandLine& command);

// Where a child started with a hold finds its share, so that a script can let go of it by number.
inline constexpr int SHARED_HOLD_DESCRIPTOR = 3;

// The same, and the child shares the hold, which then lasts until the child has let go of it too.
Result<> start_detached(const CommandLine& command, const Hold& hold);

// Shows a link, a file or a folder in the program that the user chose for it.
Result<> open_with_default_program(const std::string& target);

// Sets a variable for this process and the processes that its libraries start, unless the environment has it already.
// The programs started here do not inherit it: it is this program's choice, not the user's.
void set_own_environment_variable(const std::string& name, const std::string& value);

int current_process_id();
CommandLine current_command_line();

} // namespace velmora::os
