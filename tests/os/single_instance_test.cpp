#include "os/single_instance.h"

#include "support/child_process.h"
#include "support/sandbox.h"

#include <fcntl.h>
#include <sys/resource.h>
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
    // As on a first start: the workspace is not there yet.
    SingleInstances() { must(make_folders(home() / "ProgramData")); }

    Path workspace() const { return home() / "ProgramData/Velmora"; }

    std::unique_ptr<SingleInstance> first(const Path& workspace)
    {
        auto instance = must(SingleInstance::claim(workspace, {"velmora-desktop"}));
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

    static bool hands_over(const Path& workspace, const CommandLine& command_line)
    {
        return !must(SingleInstance::claim(workspace, command_line));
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

    EXPECT_TRUE(must(SingleInstance::claim(home() / "Other/Velmora", {"velmora-desktop"})));
}

TEST_F(SingleInstances, MeetWhateverTheLengthOfThePaths)
{
    set_environment("HOME", home() / std::string(150, 'h'));
    const auto long_workspace = home() / std::string(200, 'w') / "Velmora";
    const auto instance = first(long_workspace);
    listen(*instance);

    EXPECT_TRUE(hands_over(long_workspace, {"velmora-desktop", "--silent"}));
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
    EXPECT_THAT(must(list_folder(home())), ElementsAre(home() / "ProgramData", home() / "file"));
}

// Any user may take any name of the abstract kind.
TEST_F(SingleInstances, GiveNoStartToAnotherUserAndTakeNoneFromOne)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    // Another user's process that computes the same name: its effective user is what its peers see.
    const auto as_another_user = [] { ASSERT_EQ(seteuid(65534), 0); };

    std::array<int, 2> ready{};
    ASSERT_EQ(pipe(ready.data()), 0);
    {
        const ForkedWork squatter([&] {
            as_another_user();
            const auto held = first(workspace());
            ASSERT_EQ(write(ready[1], "!", 1), 1);
            pause();
        });
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        EXPECT_EQ(error_of(SingleInstance::claim(workspace(), {"velmora-desktop"})),
            "another user holds the instance's address");
    }

    const auto instance = first(workspace());
    listen(*instance);
    const ForkedWork intruder([&] {
        as_another_user();
        best_effort(SingleInstance::claim(workspace(), {"velmora-desktop", "--launch-product", "intruder"}));
    });
    std::this_thread::sleep_for(300ms); // It keeps trying all this time.
    EXPECT_TRUE(hands_over(workspace(), {"velmora-desktop"}));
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
    auto waiting =
        std::async(std::launch::async, [&] { return must(SingleInstance::claim(workspace(), {"velmora-desktop"})); });
    std::this_thread::sleep_for(300ms);
    instance->withdraw();
    go_on.set_value();
    EXPECT_TRUE(served.get());

    instance.reset(); // As the process ends.
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(taken_in, 1);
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
