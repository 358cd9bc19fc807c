/*
 * Gives a test a temporary home folder and its own environment variables, and undoes both at the
 * end. Further helpers create conditions that are hard to meet otherwise, such as a full disk or a
 * limit on file sizes. Variables and limits apply to the whole process and are restored by
 * destructors, whereas a small disk is mounted inside a fork and vanishes with it.
 */
#include "support/sandbox.h"

#include "support/child_process.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;

void assign_variable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace

Sandbox::Sandbox()
{
    // The path is made canonical so that home_ contains no symbolic links. mkdtemp replaces the
    // X's in place, so the pattern is the folder's name only after the call.
    auto pattern = (fs::canonical(fs::temp_directory_path()) / "velmora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error(os_error().text);
    home_ = pattern;

    set_environment("HOME", home_);
    set_environment("PROGRAMDATA", home_ / "ProgramData");
    set_environment("XDG_RUNTIME_DIR", home_);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "COMPUTERNAME"})
        set_environment(name, std::nullopt);
    // No test may reach the keyring of whoever runs it.
    set_environment("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

Sandbox::~Sandbox()
{
    for (const auto& [name, value] : earlier_environment_)
        assign_variable(name, value);
    best_effort(remove_tree(home_));
}

void Sandbox::set_environment(const std::string& name, const std::optional<std::string>& value)
{
    const char* earlier = std::getenv(name.c_str());
    // try_emplace keeps the first value seen: if PATH is set twice, the destructor still restores
    // the one from before the sandbox. An empty optional records that the variable was unset.
    earlier_environment_.try_emplace(name, earlier ? std::optional<std::string>(earlier) : std::nullopt);
    assign_variable(name, value);
}

void Sandbox::provide_program(const std::string& name, std::string_view script)
{
    const auto folder = home_ / "bin";
    put_file(folder / name, fmt::format("#!/bin/sh\n{}\n", script));
    fs::permissions(folder / name, fs::perms::owner_all);
    // The folder goes in front, so the script hides an installed program of the same name.
    set_environment("PATH", folder.string() + ":" + std::getenv("PATH"));
}

void Sandbox::on_small_disk(const Path& folder, uint64_t bytes, const std::function<void()>& work, unsigned long flags)
{
    using std::chrono::minutes;
    // Tries a mount in a fork of its own, so that the test's process stays in its namespace.
    // GTEST_SKIP returns from this function only; the caller's code after it still runs.
    if (!ForkedWork([this] { _exit(mount_small_disk(home() / "probe", MIB) ? 0 : 1); }).succeeds_within(minutes(1)))
        GTEST_SKIP() << "This system allows no mount namespace.";
    // If the mount fails, ASSERT_TRUE leaves the lambda before the work can touch the ordinary
    // disk, and the fork ends with 1. Changes that the work makes to variables stay in the fork.
    ForkedWork forked([&] {
        ASSERT_TRUE(mount_small_disk(folder, bytes, flags));
        work();
    });
    EXPECT_TRUE(forked.succeeds_within(minutes(5)));
}

void put_file(const Path& path, std::string_view content)
{
    must(make_folders(path.parent_path()));
    must(write_file(path, content));
}

unsigned mode_of(const Path& path)
{
    return static_cast<unsigned>(fs::status(path).permissions());
}

FileSizeLimit::FileSizeLimit(uint64_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    earlier_ = limit.rlim_cur;
    // Else the signal would end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the limit
    // again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = earlier_;
    setrlimit(RLIMIT_FSIZE, &limit);
}

bool mount_small_disk(const Path& folder, uint64_t bytes, unsigned long flags)
{
    // Read before unshare: in a new user namespace without mappings, these calls no longer return
    // the real numbers.
    const auto user = getuid();
    const auto group = getgid();
    // Who may not mount becomes, in a user namespace of its own, someone who may.
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // Without privileges, the kernel accepts gid_map only after setgroups is denied. The maps
        // keep the numbers as they were: for user 1000 the line is "1000 1000 1".
        must(write_file("/proc/self/setgroups", "deny"));
        must(write_file("/proc/self/uid_map", fmt::format("{0} {0} 1", user)));
        must(write_file("/proc/self/gid_map", fmt::format("{0} {0} 1", group)));
    }
    must(make_folders(folder));
    // Mounts are made private first, since a shared one would pass the small disk on to the system
    // outside this namespace.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && mount("small-disk", folder.c_str(), "tmpfs", flags, fmt::format("size={},mode=700", bytes).c_str()) == 0;
}

bool eventually(const std::function<bool()>& condition)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 1min;
    // The condition is tested at least once, and the deadline only after it was false. A call that
    // itself takes long is not interrupted.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace velmora
