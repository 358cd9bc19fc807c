#include "os/process.h"

#include "common/scope_exit.h"
#include "common/text.h"
#include "os/linux/descriptor.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora::os {
namespace {

std::mutex own_variables_mutex;
std::vector<std::string> own_variables;

// Our environment without the variables that only we chose. The entries stay libc's.
std::vector<char*> inherited_environment()
{
    const std::scoped_lock lock(own_variables_mutex);
    std::vector<char*> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (std::ranges::find(own_variables, text.substr(0, text.find('='))) == own_variables.end())
            entries.push_back(*entry);
    }
    entries.push_back(nullptr);
    return entries;
}

struct Handed {
    std::optional<int> output;
    std::optional<int> hold;
};

// The child starts clean: a session of its own, default signals, and none of our descriptors beyond the standard ones
// and those handed to it.
Result<pid_t> spawn(const CommandLine& command, Handed handed)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const ScopeExit release_actions([&] { posix_spawn_file_actions_destroy(&actions); });
    // First, since it may have one of the standard numbers. A copy to its own number clears its close-on-exec flag.
    if (handed.hold)
        posix_spawn_file_actions_adddup2(&actions, *handed.hold, SHARED_HOLD_DESCRIPTOR);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (handed.output) {
        posix_spawn_file_actions_adddup2(&actions, *handed.output, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, (handed.hold ? SHARED_HOLD_DESCRIPTOR : STDERR_FILENO) + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const ScopeExit release_attributes([&] { posix_spawnattr_destroy(&attributes); });
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> arguments;
    for (const auto& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    pid_t child = 0;
    const auto environment = inherited_environment();
    if (const int code =
            posix_spawnp(&child, arguments[0], &actions, &attributes, arguments.data(), environment.data()))
        return os_error(code);
    return child;
}

bool wait_for_success(pid_t child)
{
    int status = 0;
    return TEMP_FAILURE_RETRY(waitpid(child, &status, 0)) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Somebody has to wait, or the child stays a zombie for as long as we run.
void leave_to_itself(pid_t child)
{
    std::thread(wait_for_success, child).detach();
}

} // namespace

Result<ProcessOutput> run_and_capture(const CommandLine& command)
{
    std::array<int, 2> ends{};
    TRY(checked(pipe2(ends.data(), O_CLOEXEC)));
    const Descriptor reading_end(ends[0]);
    const pid_t child = TRY(spawn(command, {.output = Descriptor(ends[1]).get()}));

    ProcessOutput output;
    std::array<char, 4096> buffer{};
    ssize_t count = 0;
    while ((count = TEMP_FAILURE_RETRY(read(reading_end.get(), buffer.data(), buffer.size()))) > 0)
        output.standard_output.append(buffer.data(), static_cast<size_t>(count));
    output.succeeded = wait_for_success(child);
    return output;
}

Result<> start_detached(const CommandLine& command)
{
    leave_to_itself(TRY(spawn(command, {})));
    return {};
}

Result<> start_detached(const CommandLine& command, const Hold& hold)
{
    leave_to_itself(TRY(spawn(command, {.hold = hold.descriptor()})));
    return {};
}

Result<> open_with_default_program(const std::string& target)
{
    return start_detached({"xdg-open", target});
}

CommandLine current_command_line()
{
    const auto terminated_words = read_file("/proc/self/cmdline").value_or("");
    const auto words = split(terminated_words, '\0');
    return {words.begin(), words.end() - 1};
}

void set_own_environment_variable(const std::string& name, const std::string& value)
{
    const std::scoped_lock lock(own_variables_mutex);
    if (std::getenv(name.c_str()) == nullptr && setenv(name.c_str(), value.c_str(), 0) == 0)
        own_variables.push_back(name);
}

int current_process_id()
{
    return getpid();
}

} // namespace velmora::os
