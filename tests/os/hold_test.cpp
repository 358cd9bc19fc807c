#include "os/hold.h"

#include "support/child_process.h"
#include "support/sandbox.h"

#include <sys/stat.h>

#include <future>

namespace velmora::os {
namespace {

using namespace std::chrono_literals;

class Holds : public Sandbox {};

TEST_F(Holds, KeepAnyOtherFromHoldingAloneWhatIsInUse)
{
    const auto folder = home() / "run";
    must(make_folders(folder));
    {
        const auto user = must(hold_in_use(folder));
        const auto another_user = must(hold_in_use(folder));
        EXPECT_FALSE(must(hold_alone(folder)));
    }
    auto alone = must(hold_alone(folder));
    ASSERT_TRUE(alone);
    EXPECT_FALSE(must(hold_alone(folder)));

    // A user waits for the clean-up to end.
    auto user = std::async(std::launch::async, [&] { return hold_in_use(folder).has_value(); });
    EXPECT_EQ(user.wait_for(200ms), std::future_status::timeout);
    alone.reset();
    EXPECT_TRUE(user.get());
}

TEST_F(Holds, EndWithTheirProcessHoweverItEnds)
{
    const auto file = home() / "plan.json";
    put_file(file, "{}");
    {
        std::optional<Hold> held;
        const LingeringFork holder([&] { held = must(hold_in_use(file)); });
        EXPECT_FALSE(must(hold_alone(file)));
    } // Killed.
    EXPECT_TRUE(must(hold_alone(file)));
}

TEST_F(Holds, TakeNothingThatALinkOrAPipeStandsFor)
{
    put_file(home() / "target", "");
    std::filesystem::create_symlink(home() / "target", home() / "link");
    ASSERT_EQ(mkfifo((home() / "pipe").c_str(), 0600), 0);

    EXPECT_EQ(error_of(hold_in_use(home() / "link")), os_error(ELOOP).text);
    EXPECT_EQ(error_of(hold_alone(home() / "missing")), os_error(ENOENT).text);
    EXPECT_TRUE(must(hold_alone(home() / "pipe"))); // Opened without waiting for a writer.
}

} // namespace
} // namespace velmora::os
