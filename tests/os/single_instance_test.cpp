#include "os/single_instance.h"

#include "common/build_settings.h"
#include "crypto/sha256.h"
#include "support/child_process.h"
#include "support/sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace velmora::os {
namespace {

using namespace std::chrono_literals;

class SingleInstances : public Sandbox {
protected:
    using Folders = std::vector<LockFolder>;

    // As on a first start: the workspace is not there yet.
    SingleInstances() { must(make_folders(home() / "ProgramData")); }

    Path workspace() const { return home() / "ProgramData/Velmora"; }
    // As in the user's home, which is not there yet either.
    Path lock_folder() const { return home() / "user/.local/state/com.velmora.platform"; }
    Folders lock_folders() const { return {{.path = lock_folder(), .shared = true}}; }
    // The runtime folder, which lies on this computer alone.
    static Folders only(const Path& folder) { return {{.path = folder}}; }

    std::unique_ptr<SingleInstance> first(const Path& workspace) { return first(workspace, lock_folders()); }

    static std::unique_ptr<SingleInstance> first(const Path& workspace, const Folders& folders)
    {
        auto instance = must(SingleInstance::claim(workspace, folders, {"velmora-desktop"}));
        if (!instance)
            throw std::runtime_error("another instance runs");
        return instance;
    }

    void listen(SingleInstance& instance)
    {
        instance.listen([this](CommandLine command_line) {
            const std::scoped_lock lock(mutex_);
            heard_.push_back(std::move(command_line));
        });
    }

    std::vector<CommandLine> heard()
    {
        const std::scoped_lock lock(mutex_);
        return heard_;
    }

    bool hands_over(const Path& workspace, const CommandLine& command_line) const
    {
        return hands_over(workspace, lock_folders(), command_line);
    }

    static bool hands_over(const Path& workspace, const Folders& folders, const CommandLine& command_line)
    {
        return !must(SingleInstance::claim(workspace, folders, command_line));
    }

    Path lock_file() const { return must(list_folder(lock_folder())).at(0); }

    // The name that follows from the user and the workspace alone.
    std::string fixed_name() const
    {
        const auto digest = sha256_hex(resolve_as_far_as_there(workspace()).string()).substr(0, 32);
        return fmt::format("{}.instance-{}-{}", APP_IDENTIFIER, getuid(), digest);
    }

    // Takes the names as user nobody where the test may act as another user, else as another process of this user:
    // anyone may take them.
    static ChildProcess squat(const char* how, const std::vector<std::string>& names)
    {
        CommandLine command;
        if (geteuid() == 0)
            command = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        command.insert(command.end(), {SOCKET_SQUATTER, how});
        command.insert(command.end(), names.begin(), names.end());
        return ChildProcess(command);
    }

    // As long as the lock file still holds what an earlier run left, such as a name that someone else holds now, a
    // later start tries again; once the instance has written its own name, it meets the instance.
    bool meets_past(std::string_view left)
    {
        const auto instance = first(workspace());
        listen(*instance);
        const auto written = must(read_file(lock_file()));
        must(write_file(lock_file(), left));
        auto later = std::async(std::launch::async, [&] { return hands_over(workspace(), {"velmora-desktop"}); });
        std::this_thread::sleep_for(300ms); // It keeps trying all this time.
        must(write_file(lock_file(), written));
        return later.get();
    }

    // The name at which the last run met later starts.
    std::string name_of_last_run()
    {
        first(workspace());
        return must(read_file(lock_file()));
    }

private:
    std::mutex mutex_;
    std::vector<CommandLine> heard_;
};

TEST_F(SingleInstances, EveryStartOnOneWorkspaceMeetsItsOneInstance)
{
    const auto instance = first(workspace());
    listen(*instance);
    must(make_folders(home() / "elsewhere"));
    std::filesystem::create_directory_symlink(home() / "ProgramData", home() / "alias");

    struct Start {
        const char* variable;
        std::optional<std::string> value;
        Path workspace;
    };
    const Start starts[] = {
        {"XDG_RUNTIME_DIR", "", workspace()},
        {"XDG_RUNTIME_DIR", std::nullopt, workspace()},
        {"XDG_RUNTIME_DIR", home() / "elsewhere", workspace()},
        {"XDG_CACHE_HOME", home() / "elsewhere", workspace()},
        {"HOME", home() / "elsewhere", workspace()},
        {"HOME", std::nullopt, workspace()},
        {"PROGRAMDATA", home() / "alias", home() / "alias/Velmora"},
        {"PROGRAMDATA", home() / "ProgramData/.", home() / "ProgramData/./Velmora"},
    };
    std::vector<CommandLine> expected;
    for (const auto& [variable, value, place] : starts) {
        const char* earlier = std::getenv(variable);
        const std::optional<std::string> kept = earlier ? std::optional<std::string>(earlier) : std::nullopt;
        set_environment(variable, value);
        expected.push_back({"velmora-desktop", variable, value.value_or("unset")});
        EXPECT_TRUE(hands_over(place, expected.back())) << variable << "=" << value.value_or("unset");
        set_environment(variable, kept);
    }
    EXPECT_EQ(heard(), expected);
    EXPECT_FALSE(path_exists(workspace()));
    // No other user can reach the lock.
    EXPECT_EQ(mode_of(lock_folder()), 0700);
    EXPECT_EQ(mode_of(lock_file()), 0600);

    EXPECT_TRUE(must(SingleInstance::claim(home() / "Other/Velmora", lock_folders(), {"velmora-desktop"})));
}

TEST_F(SingleInstances, MeetWhateverTheLengthOfThePaths)
{
    set_environment("HOME", home() / std::string(150, 'h'));
    const auto long_workspace = home() / std::string(200, 'w') / "Velmora";
    const Folders long_lock_folder = {{.path = home() / std::string(200, 'l') / std::string(200, 'l'), .shared = true}};
    const auto instance = first(long_workspace, long_lock_folder);
    listen(*instance);

    EXPECT_TRUE(hands_over(long_workspace, long_lock_folder, {"velmora-desktop", "--silent"}));
    EXPECT_THAT(heard(), ElementsAre(CommandLine{"velmora-desktop", "--silent"}));
}

TEST_F(SingleInstances, NeedNothingOfTheHomeFolder)
{
    // Nothing can be created below this home.
    put_file(home() / "file", "");
    set_environment("HOME", home() / "file/home");
    const auto instance = first(workspace());
    listen(*instance);
    EXPECT_TRUE(hands_over(workspace(), {"velmora-desktop", "--silent"}));
    instance->withdraw();

    EXPECT_THAT(heard(), ElementsAre(CommandLine{"velmora-desktop", "--silent"}));
    EXPECT_THAT(must(list_folder(home())), ElementsAre(home() / "ProgramData", home() / "file", home() / "user"));
}

// Any user may take any name of the abstract kind.
TEST_F(SingleInstances, GiveNoStartToAnotherUserAndTakeNoneFromOne)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    // Another user's process that computes the same name: its effective user is what its peers see.
    const auto as_another_user = [] { ASSERT_EQ(seteuid(65534), 0); };
    // A lock folder of another user's, where none of them can hold the lock, leaves them the fixed name.
    const auto theirs = only(home() / "theirs");
    must(make_folders(theirs[0].path));
    ASSERT_EQ(chown(theirs[0].path.c_str(), 65534, 65534), 0);

    {
        std::unique_ptr<SingleInstance> held;
        const LingeringFork squatter([&] {
            as_another_user();
            held = first(workspace(), theirs);
        });
        EXPECT_EQ(error_of(SingleInstance::claim(workspace(), theirs, {"velmora-desktop"})),
            "another user holds the instance's address");
        // Nobody else can take the place of a start that holds a lock of its own.
        EXPECT_TRUE(must(SingleInstance::claim(workspace(), lock_folders(), {"velmora-desktop"})));
    }

    const auto instance = first(workspace(), theirs);
    listen(*instance);
    const ForkedWork intruder([&] {
        as_another_user();
        best_effort(SingleInstance::claim(workspace(), theirs, {"velmora-desktop", "--launch-product", "intruder"}));
    });
    std::this_thread::sleep_for(300ms); // It keeps trying all this time.
    EXPECT_TRUE(hands_over(workspace(), theirs, {"velmora-desktop"}));
    EXPECT_THAT(heard(), ElementsAre(CommandLine{"velmora-desktop"}));
}

TEST_F(SingleInstances, LeaveTheStartsStillWaitingToTakeOverOnceWithdrawn)
{
    auto instance = first(workspace());
    std::promise<void> go_on;
    const auto held = go_on.get_future().share();
    std::atomic<int> taken_in = 0;
    instance->listen([&](const CommandLine&) {
        ++taken_in;
        held.wait();
    });

    // One start holds the listener while the next waits in its queue.
    auto served = std::async(std::launch::async, [&] { return hands_over(workspace(), {"velmora-desktop"}); });
    ASSERT_TRUE(eventually([&] { return taken_in == 1; }));
    auto waiting = std::async(std::launch::async,
        [&] { return must(SingleInstance::claim(workspace(), lock_folders(), {"velmora-desktop"})); });
    std::this_thread::sleep_for(300ms);
    instance->withdraw();
    go_on.set_value();
    EXPECT_TRUE(served.get());

    instance.reset(); // As the process ends.
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(taken_in, 1);
}

TEST_F(SingleInstances, FallBackToOneNameWhereNoLockIsTheirsAlone)
{
    first(workspace()); // Leaves the lock file, whose name the places below take.
    const auto lock_name = lock_file().filename();
    const auto at = [&](const char* name) { return home() / name; };
    const auto lock_named = [&](const char* folder, const std::function<void(const Path&)>& put) {
        return [&, folder, put] {
            must(make_folders(at(folder)));
            put(at(folder) / lock_name);
            return at(folder);
        };
    };
    const std::pair<const char*, std::function<Path()>> places[] = {
        {"a file in the way",
            [&] {
                put_file(at("file"), "");
                return at("file/lock");
            }},
        {"a folder open to others",
            [&] {
                must(make_folders(at("open")));
                std::filesystem::permissions(at("open"), std::filesystem::perms::all);
                return at("open");
            }},
        {"a link in its place",
            [&] {
                must(make_folders(at("target")));
                std::filesystem::create_directory_symlink(at("target"), at("link"));
                return at("link");
            }},
        {"a folder for the lock", lock_named("folder", [](const Path& lock) { must(make_folders(lock)); })},
        {"a link for the lock",
            lock_named("linked",
                [&](const Path& lock) {
                    put_file(at("elsewhere"), "");
                    std::filesystem::create_symlink(at("elsewhere"), lock);
                })},
        {"a pipe for the lock",
            lock_named("piped", [](const Path& lock) { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); })},
    };
    std::vector<CommandLine> expected;
    for (const auto& [what, prepare] : places) {
        const auto place = only(prepare());
        const auto instance = first(workspace(), place);
        listen(*instance);
        expected.push_back({"velmora-desktop", what});
        EXPECT_TRUE(hands_over(workspace(), place, expected.back())) << what;
    }
    EXPECT_EQ(heard(), expected);
    // Nothing was put where others could change it or a link leads.
    EXPECT_THAT(must(list_folder(at("open"))), IsEmpty());
    EXPECT_THAT(must(list_folder(at("target"))), IsEmpty());
    EXPECT_EQ(must(read_file(at("elsewhere"))), "");
}

TEST_F(SingleInstances, MeetTheInstanceWhileTheLockStillNamesAnEarlierRun)
{
    const auto earlier = name_of_last_run();
    for (const std::string_view left : {std::string_view(earlier), std::string_view()})
        EXPECT_TRUE(meets_past(left)) << "left: " << left;
    EXPECT_THAT(heard(), ElementsAre(CommandLine{"velmora-desktop"}, CommandLine{"velmora-desktop"}));
}

// Such as one that found a file in the way of its lock, or one of an earlier build.
TEST_F(SingleInstances, MeetAnInstanceThatHoldsNoLock)
{
    put_file(home() / "file", "");
    const auto instance = first(workspace(), only(home() / "file/locks"));
    listen(*instance);

    EXPECT_TRUE(hands_over(workspace(), {"velmora-desktop", "--silent"}));
    EXPECT_THAT(heard(), ElementsAre(CommandLine{"velmora-desktop", "--silent"}));
}

// On a full disk, for one, the instance cannot write its name: holding the lock still, it listens at the fixed name.
TEST_F(SingleInstances, MeetAnInstanceThatCouldNotWriteItsName)
{
    std::unique_ptr<SingleInstance> instance;
    {
        const FileSizeLimit nothing_grows(0);
        instance = first(workspace());
    }
    listen(*instance);
    EXPECT_EQ(must(read_file(lock_file())), "");

    EXPECT_TRUE(hands_over(workspace(), {"velmora-desktop", "--silent"}));
    EXPECT_THAT(heard(), ElementsAre(CommandLine{"velmora-desktop", "--silent"}));
}

// Anyone may take the name of an earlier run, which the lock file holds until the instance has written its own.
TEST_F(SingleInstances, MeetTheInstanceWhileAnotherUserHoldsTheNameOfAnEarlierRun)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    for (const char* squatting : {"listen", "bind", "jam"}) {
        const auto earlier = name_of_last_run();
        // The fixed name too, so that the start has only the lock to go by.
        ChildProcess squatter = squat(squatting, {earlier, fixed_name()});
        ASSERT_EQ(squatter.read_line(), "ready");
        EXPECT_TRUE(meets_past(earlier)) << squatting;
    }
    EXPECT_THAT(heard(),
        ElementsAre(CommandLine{"velmora-desktop"}, CommandLine{"velmora-desktop"}, CommandLine{"velmora-desktop"}));
}

// Anyone may listen at the fixed name with a queue that they keep full, where a connect would wait for ever.
TEST_F(SingleInstances, WaitForNoQueueThatAnotherUserKeepsFull)
{
    ChildProcess squatter = squat("jam", {fixed_name()});
    ASSERT_EQ(squatter.read_line(), "ready");
    put_file(home() / "file", "");
    ForkedWork starts([&] {
        const auto instance = first(workspace());
        listen(*instance);
        EXPECT_TRUE(hands_over(workspace(), {"velmora-desktop", "--silent"}));
        EXPECT_THAT(heard(), ElementsAre(CommandLine{"velmora-desktop", "--silent"}));
        // Where it can hold no lock, a start could meet its instance nowhere else.
        EXPECT_EQ(error_of(SingleInstance::claim(workspace(), only(home() / "file/locks"), {"velmora-desktop"})),
            "another user holds the instance's address");
    });
    EXPECT_TRUE(starts.succeeds_within(10s));
}

// The runtime folder comes and goes with the user's logins, and a folder may be out of a start's reach.
TEST_F(SingleInstances, MeetTheInstanceWhicheverLockFoldersEachStartSees)
{
    put_file(home() / "file", "");
    const LockFolder state{.path = lock_folder(), .shared = true};
    const LockFolder out_of_reach{.path = home() / "file/state", .shared = true};
    const auto runtime = [&](const char* login) { return LockFolder{.path = home() / "run" / login / "platform"}; };
    struct Starts {
        const char* what;
        Folders first;
        Folders later;
    };
    const Starts starts[] = {
        {"after the runtime folder appeared", {state}, {state, runtime("1")}},
        {"after it was made anew", {state, runtime("2")}, {state, runtime("3")}},
        {"where the first could not reach the state folder", {out_of_reach, runtime("4")}, {state, runtime("4")}},
    };
    std::vector<CommandLine> expected;
    {
        // Else they would meet at the fixed name besides.
        ChildProcess squatter = squat("jam", {fixed_name()});
        ASSERT_EQ(squatter.read_line(), "ready");
        for (const auto& [what, first_sees, later_sees] : starts) {
            const auto instance = first(workspace(), first_sees);
            listen(*instance);
            expected.push_back({"velmora-desktop", what});
            EXPECT_TRUE(hands_over(workspace(), later_sees, expected.back())) << what;
        }
    }
    // A start that only looks for a lock makes no folder for it.
    EXPECT_TRUE(is_vacant(home() / "run/1"));
    // Once nobody else has it, the fixed name joins starts that share no lock.
    const auto instance = first(workspace(), {out_of_reach, runtime("5")});
    listen(*instance);
    expected.push_back({"velmora-desktop", "sharing no lock"});
    EXPECT_TRUE(hands_over(workspace(), {out_of_reach, runtime("6")}, expected.back()));
    EXPECT_EQ(heard(), expected);
}

// As in a namespace of its own with the home read-only, where a start can neither make nor write a lock.
TEST_F(SingleInstances, MeetTheInstanceThroughAReadOnlyViewOfItsLock)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may mount a folder without hiding who owns the folders above it";
    const auto read_only_view = [&] {
        const auto folder = home() / "user";
        ASSERT_EQ(unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0);
        ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
    };
    // Only the locks can join them.
    ChildProcess squatter = squat("jam", {fixed_name()});
    ASSERT_EQ(squatter.read_line(), "ready");
    {
        const auto instance = first(workspace());
        listen(*instance);
        ForkedWork later([&] {
            read_only_view();
            EXPECT_TRUE(hands_over(workspace(), {"velmora-desktop", "--silent"}));
        });
        EXPECT_TRUE(later.succeeds_within(10s));
        EXPECT_THAT(heard(), ElementsAre(CommandLine{"velmora-desktop", "--silent"}));
    }

    // One that holds the lock there cannot write its name into it, and writes it into a lock where it can.
    const Folders both = {lock_folders()[0], {.path = home() / "run/user/platform"}};
    std::unique_ptr<SingleInstance> read_only_instance;
    const LingeringFork read_only_start([&] {
        read_only_view();
        read_only_instance = first(workspace(), both);
        listen(*read_only_instance);
    });
    EXPECT_TRUE(hands_over(workspace(), both, {"velmora-desktop"}));
}

TEST_F(SingleInstances, ServeTheNextStartAfterAcceptHasFailed)
{
    // Checks of the undefined-behaviour sanitizer need a pipe when they first meet a type: let them meet all of them
    // while descriptors are free.
    auto instance = first(workspace());
    listen(*instance);
    EXPECT_TRUE(hands_over(workspace(), {"velmora-desktop"}));
    instance.reset();
    instance = first(workspace());

    // With no descriptor free, the listener's first accept fails at once.
    rlimit limits{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limits), 0);
    const int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    rlimit lowered = limits;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    listen(*instance);
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limits), 0);

    EXPECT_TRUE(hands_over(workspace(), {"velmora-desktop", "--launch-product", "game"}));
    EXPECT_THAT(heard(),
        ElementsAre(CommandLine{"velmora-desktop"}, CommandLine{"velmora-desktop", "--launch-product", "game"}));
}

} // namespace
} // namespace velmora::os
