/*
 * Runs other processes for tests and binds each one's life to a C++ object. A ChildProcess
 * executes a program and talks to it through two pipes, while a ForkedWork runs a function in a
 * copy of the test's own process. Both ask the kernel for a signal when their parent dies, so a
 * crashed test does not leave them behind. LingeringFork combines a ForkedWork with a pipe, over
 * which the fork reports that its work is done.
 */
#include "support/child_process.h"

#include "support/results.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <thread>

namespace velmora {
namespace {

struct Pipe {
    File reader;
    File writer;
};

Pipe open_pipe()
{
    int ends[2] = {};
    // Close-on-exec matters for the end of input: an executed program that inherited the write end
    // of its own input would never see that input end. The copies that dup2 makes do not carry the
    // flag, so standard input and output survive execvp.
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(os_error().text);
    return {File(fdopen(ends[0], "r")), File(fdopen(ends[1], "w"))};
}

} // namespace

ChildProcess::ChildProcess(const os::CommandLine& command)
{
    std::vector<char*> arguments;
    for (const auto& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    auto input = open_pipe();
    auto output = open_pipe();
    id_ = fork();
    if (id_ < 0)
        throw std::runtime_error(os_error().text);
    if (id_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(fileno(input.reader.stream()), STDIN_FILENO);
        dup2(fileno(output.writer.stream()), STDOUT_FILENO);
        execvp(arguments.front(), arguments.data());
        // Reached only when execvp fails. The parent learns of it from read_line, which then meets
        // the end of the output and throws.
        _exit(127);
    }
    input_ = std::move(input.writer);
    output_ = std::move(output.reader);
}

ChildProcess::~ChildProcess()
{
    signal(SIGTERM);
    // A stopped process acts on SIGTERM only once it continues. Without this signal, waitpid would
    // block for a child that the test had stopped.
    signal(SIGCONT);
    waitpid(id_, nullptr, 0);
}

void ChildProcess::write(std::string_view text)
{
    must(input_->write(text));
    std::fflush(input_->stream());
}

std::string ChildProcess::read_line()
{
    std::string line;
    // Reads single bytes so that nothing after the line end is taken from the stream. A last line
    // without a line end is dropped, and the exception is thrown instead.
    for (uint8_t byte = 0; must(output_->read({&byte, 1})) == 1; line += static_cast<char>(byte)) {
        if (byte == '\n')
            return line;
    }
    throw std::runtime_error("The child process ended without an answer.");
}

void ChildProcess::signal(int number) const
{
    kill(id_, number);
}

ForkedWork::ForkedWork(const std::function<void()>& work)
{
    id_ = fork();
    if (id_ < 0)
        throw std::runtime_error(os_error().text);
    if (id_ != 0)
        return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        work();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        _exit(1);
    }
    // Not exit(): the fork must not run the test's clean-ups, which would remove its sandbox.
    _exit(testing::Test::HasFailure() ? 1 : 0);
}

ForkedWork::~ForkedWork()
{
    // running() also reaps a fork that has ended. Its process number may then belong to another
    // process, so the kill must stay behind this check.
    if (running()) {
        kill(id_, SIGKILL);
        waitpid(id_, nullptr, 0);
    }
}

bool ForkedWork::running()
{
    int status = 0;
    // A process can be waited for only once, so the status is kept for later calls. With WNOHANG,
    // waitpid returns 0 while the fork is at work, and status_ stays empty.
    if (!status_ && waitpid(id_, &status, WNOHANG) == id_)
        status_ = status;
    return !status_;
}

bool ForkedWork::succeeds_within(std::chrono::milliseconds time)
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // After a timeout status_ is empty, and for a fork ended by a signal WIFEXITED is false; both
    // count as failure.
    return status_ && WIFEXITED(*status_) && WEXITSTATUS(*status_) == 0;
}

LingeringFork::LingeringFork(const std::function<void()>& work)
{
    auto done = open_pipe();
    fork_.emplace([&] {
        work();
        // A failed work ends the fork without a word, and the pipe with it.
        if (!testing::Test::HasFailure() && done.writer.write("!"))
            pause();
    });
    // While this process holds a write end, the read below could not see the end of the pipe, and
    // a fork that failed silently would block it forever.
    must(done.writer.close());
    uint8_t byte = 0;
    if (must(done.reader.read({&byte, 1})) != 1)
        throw std::runtime_error("The forked work failed.");
}

} // namespace velmora
