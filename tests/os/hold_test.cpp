#include "os/hold.h"

#include "support/child_process.h"
#include "support/sandbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <thread>

namespace velmora::os {
namespace {

using namespace std::chrono_literals;

class Holds : public Sandbox {};

ino_t inode_of(const Path& path)
{
    struct stat status{};
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    return status.st_ino;
}

TEST_F(Holds, KeepAnyOtherFromHoldingAloneWhatIsInUse)
{
    const auto lock = home() / "run.lock";
    {
        const auto user = must(hold_in_use(lock));
        const auto another_user = must(hold_in_use(lock));
        EXPECT_FALSE(must(hold_alone(lock)));
        EXPECT_FALSE(must(hold_alone(lock, 100ms)));
    }
    auto alone = must(hold_alone(lock));
    ASSERT_TRUE(alone);
    EXPECT_FALSE(must(hold_alone(lock)));

    // A user waits a moment for the clean-up to end, and no longer.
    auto user = std::async(std::launch::async, [&] { return hold_in_use(lock).has_value(); });
    EXPECT_EQ(user.wait_for(200ms), std::future_status::timeout);
    alone.reset();
    EXPECT_TRUE(user.get());

    alone = must(hold_alone(lock));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of(hold_in_use(lock)), os_error(EWOULDBLOCK).text);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, A_MOMENT + 1s);
}

TEST_F(Holds, EndWithTheirProcessHoweverItEnds)
{
    const auto lock = home() / "plan.lock";
    {
        std::optional<Hold> held;
        const LingeringFork holder([&] { held = must(hold_in_use(lock)); });
        EXPECT_FALSE(must(hold_alone(lock)));
    } // Killed.
    EXPECT_TRUE(must(hold_alone(lock)));
}

// Whoever opened the lock file while others could, another user or a program of any kind, holds only that file.
TEST_F(Holds, RestOnlyOnWhatNobodyElseCanHaveOpened)
{
    const auto lock = home() / "cache.lock";
    // Only the administrator may give a file to another user.
    std::vector<std::pair<std::string, std::function<int()>>> cases{
        {"open to others", [&] { return chmod(lock.c_str(), 0644); }}};
    if (geteuid() == 0)
        cases.emplace_back("another's", [&] { return chown(lock.c_str(), 65534, 65534); });
    for (const auto& [what, widen] : cases) {
        SCOPED_TRACE(what);
        for (const int operation : {LOCK_SH, LOCK_EX}) {
            {
                must(hold_alone(lock));
            }
            ASSERT_EQ(widen(), 0);
            const auto earlier = inode_of(lock);
            const LingeringFork other([&] {
                const int theirs = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_EQ(flock(theirs, operation | LOCK_NB), 0);
            });

            // Neither a clean-up nor a user waits for theirs, and each finds the other's claim.
            auto alone = must(hold_alone(lock));
            ASSERT_TRUE(alone);
            EXPECT_NE(inode_of(lock), earlier);
            EXPECT_EQ(mode_of(lock), 0600U);
            EXPECT_EQ(error_of(hold_in_use(lock)), os_error(EWOULDBLOCK).text);
            alone.reset();
            const auto user = must(hold_in_use(lock));
            EXPECT_FALSE(must(hold_alone(lock)));
        }
    }
}

// As two programs on one workspace may, each holder alone opening the lock to others before it lets go, so that the
// next ones race to replace it. Each holder marks its hold in a journal: one alone never shares the claim.
TEST_F(Holds, NeverShareWhatIsHeldAloneWhileSeveralReplaceTheLock)
{
    const auto lock = home() / "race.lock";
    const auto journal = home() / "journal";
    const auto mark = [&](int log, char what) { ASSERT_EQ(write(log, &what, 1), 1); };
    std::vector<std::unique_ptr<ForkedWork>> holders;
    for (const int operation : {LOCK_SH, LOCK_EX, LOCK_SH, LOCK_EX, LOCK_EX}) {
        holders.push_back(std::make_unique<ForkedWork>([&, operation] {
            const int log = open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            for (int round = 0; round < 300; ++round) {
                if (operation == LOCK_SH) {
                    if (const auto user = hold_in_use(lock)) {
                        mark(log, 's');
                        std::this_thread::sleep_for(100us);
                        mark(log, 'S');
                    }
                } else if (const auto alone = hold_alone(lock); alone && *alone) {
                    mark(log, 'x');
                    std::this_thread::sleep_for(100us);
                    ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
                    mark(log, 'X');
                }
            }
        }));
    }
    for (auto& holder : holders)
        ASSERT_TRUE(holder->succeeds_within(120s));

    int users = 0;
    bool alone = false;
    const auto marks = must(read_file(journal));
    for (size_t at = 0; at < marks.size(); ++at) {
        SCOPED_TRACE(marks.substr(0, at + 1));
        if (alone) {
            ASSERT_EQ(marks[at], 'X');
            alone = false;
        } else if (marks[at] == 'x') {
            ASSERT_EQ(users, 0);
            alone = true;
        } else {
            users += marks[at] == 's' ? 1 : -1;
        }
    }
    EXPECT_THAT(marks, HasSubstr("xX"));
    EXPECT_THAT(marks, HasSubstr("s"));
}

// Someone who may change the folder may put anything at the name. Only a folder there is left as it is.
TEST_F(Holds, AreMadeOwnerOnlyAndTakeTheNameFromWhateverElseIsThere)
{
    put_file(home() / "target", "kept");
    std::filesystem::create_symlink(home() / "target", home() / "link");
    ASSERT_EQ(mkfifo((home() / "pipe").c_str(), 0666), 0);
    must(make_folders(home() / "folder"));
    const auto earlier_mask = umask(0);
    std::vector<std::string> names{"new", "link", "pipe"};
    if (geteuid() == 0) {
        put_file(home() / "closed", "");
        ASSERT_EQ(chown((home() / "closed").c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod((home() / "closed").c_str(), 0600), 0);
        names.emplace_back("closed");
    }

    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(must(hold_alone(home() / name)));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(home() / name)));
        EXPECT_EQ(mode_of(home() / name), 0600U);
        const auto user = must(hold_in_use(home() / name));
        EXPECT_FALSE(must(hold_alone(home() / name)));
    }
    umask(earlier_mask);

    EXPECT_EQ(must(read_file(home() / "target")), "kept");
    EXPECT_EQ(error_of(hold_in_use(home() / "folder")), os_error(EISDIR).text);
    EXPECT_EQ(error_of(hold_alone(home() / "missing/lock")), os_error(ENOENT).text);
    EXPECT_EQ(list_folder(home()).value().size(), names.size() + 2); // Nothing left over.
}

} // namespace
} // namespace velmora::os
