/*
 * Follows a pending Platform update plan from writing to settling. prepare_platform_update checks
 * a package and writes the plan, cancel_platform_update removes it, and
 * reconcile_pending_platform_update compares its target with PLATFORM_VERSION and updates the
 * stored record. Apart from the plan and the record, the calls share a lock file that the writing
 * process keeps holding, so a plan is settled only once its writer has gone. Tests that need such
 * a writer or holder fork a child and end it.
 */
#include "update/plan.h"

#include "common/text.h"
#include "crypto/sha256.h"
#include "os/hold.h"
#include "support/child_process.h"
#include "update/paths.h"
#include "update/reconcile.h"
#include "update_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <future>

namespace velmora {
namespace {

using namespace std::chrono_literals;

class Plan : public Sandbox {
protected:
    // Members are initialised before this body runs, so package is already set. The text must stay
    // the one that sha256 is made from, or every prepare below fails its verification.
    Plan() { put_file(package, "installer"); }

    const Path package = home() / "setup.exe";
    const std::string sha256 = sha256_hex("installer");
};

TEST_F(Plan, IsWrittenOnlyForAPackageWithTheExpectedDigest)
{
    // home() exists but is a folder, which does not count as a package.
    EXPECT_EQ(error_of(prepare_platform_update({home(), "3.0.0", sha256})),
        "The selected Platform update package does not exist.");
    // Dropping one digit leaves 63 of 64, so the value is refused for its form; the next case has
    // the right form and fails only against the file's content.
    EXPECT_EQ(error_of(prepare_platform_update({package, "3.0.0", sha256.substr(1)})),
        "The Platform update SHA-256 value is invalid.");
    EXPECT_EQ(error_of(prepare_platform_update({package, "3.0.0", sha256_hex("other")})),
        "The Platform update package failed SHA-256 verification.");
    EXPECT_FALSE(path_exists(plan_path()));

    // The stray newline, the blanks and the upper-case digits are accepted, and the plan below
    // holds the values without them.
    EXPECT_TRUE(must(prepare_platform_update({package.string() + "\n", " 3.0.0 ", ascii_upper(sha256)})).update_ready);
    const auto plan = read_json(plan_path());
    // The time of preparation differs from run to run, so it is taken from the plan itself and the
    // comparison covers the remaining fields.
    EXPECT_EQ(plan,
        (json::Object{{"schemaVersion", 1}, {"state", "ready_for_installer"}, {"targetVersion", "3.0.0"},
            {"currentVersion", PLATFORM_VERSION}, {"packagePath", package.string()}, {"sha256", sha256},
            {"preparedAt", plan["preparedAt"]},
            {"preserveDirectories", json::Array{"Products", "Registry", "Backups", "Logs"}}}));
}

TEST_F(Plan, CanBeCancelledAlsoWhenThereIsNone)
{
    must(prepare_platform_update({package, "3.0.0", sha256}));
    EXPECT_FALSE(must(cancel_platform_update()).update_ready);
    // The first call removed the plan, so this one finds nothing and must still succeed.
    EXPECT_FALSE(must(cancel_platform_update()).update_ready);
    EXPECT_THAT(installation_log(), HasSubstr("Pending Platform update plan cancelled.\n"));

    // A folder in the plan's place makes the removal fail, which must be reported and not taken
    // for an absent plan.
    must(make_folders(plan_path()));
    EXPECT_THAT(error_of(cancel_platform_update()), StartsWith("Cannot remove Platform update plan: "));
}

// From its writing until it goes: a start elsewhere meanwhile must not judge an update that has not ended.
TEST_F(Plan, IsHeldByTheProcessThatWroteItLast)
{
    const auto lock = pending_platform_update_lock_path();
    // The second round replaces a plan whose lock this process already holds: it must neither
    // block on itself nor lose the lock.
    for (const auto* target : {"3.0.0", "3.0.1"}) {
        must(prepare_platform_update({package, target, sha256}));
        // A lock held elsewhere is an empty result and not an error, so must passes and the value
        // reads as false.
        EXPECT_FALSE(must(os::hold_alone(lock)));
        EXPECT_EQ(mode_of(plan_path()), 0600U);
    }
    must(cancel_platform_update());
    EXPECT_TRUE(must(os::hold_alone(lock)));
}

// A settling start may remove the earlier plan, and with it a new one put in its place meanwhile.
TEST_F(Plan, IsWrittenOnceAStartHasSettledTheEarlierOne)
{
    put_file(plan_path(), "{}");
    // The test plays the settling start itself by taking the lock before the writer begins.
    auto settling = must(os::hold_alone(pending_platform_update_lock_path()));
    auto writing =
        std::async(std::launch::async, [&] { return prepare_platform_update({package, "3.0.0", sha256}).has_value(); });
    // Running into the timeout is the expected outcome: the writer is still waiting for the lock.
    EXPECT_EQ(writing.wait_for(200ms), std::future_status::timeout);
    // The removal has to come before the release. A writer that had not waited would lose its new
    // plan here, and the last check would fail.
    must(remove_if_present(plan_path()));
    settling.reset();
    EXPECT_TRUE(writing.get());
    EXPECT_EQ(read_json(plan_path())["targetVersion"], "3.0.0");
}

// Builds before the lock file held the plan itself. The last of them wrote it for its user alone, so only a Platform of
// this user can hold such a plan; older ones left it for others to read, and whoever opened it then, another user among
// them, may lock it in any way. Nobody waits for that.
TEST_F(Plan, OfAnEarlierBuildIsLeftOnlyWhileAPlatformOfOursMayHoldIt)
{
    // Mode of the plan, kind of lock, and whether the plan is settled while the lock is held. With
    // 0644 a lock of either kind is ignored; with 0600 either kind leaves plan and record alone.
    const std::tuple<mode_t, int, bool> cases[] = {
        {0644, LOCK_SH, true}, {0644, LOCK_EX, true}, {0600, LOCK_SH, false}, {0600, LOCK_EX, false}};
    for (const auto& [mode, operation, settled] : cases) {
        SCOPED_TRACE(fmt::format("{:o}, {}", mode, operation == LOCK_SH ? "shared" : "exclusive"));
        // Stores a record in state "not_checked", which is what the 0600 cases must still find
        // after reconciling.
        update_status();
        put_file(plan_path(), json::compact(json::Object{{"targetVersion", PLATFORM_VERSION}}));
        ASSERT_EQ(chmod(plan_path().c_str(), mode), 0);
        {
            const LingeringFork holder([&] {
                const int held = open(plan_path().c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_EQ(flock(held, operation | LOCK_NB), 0);
            });

            must(reconcile_pending_platform_update());
            EXPECT_EQ(stored_record().state, settled ? "up_to_date" : "not_checked");
            EXPECT_EQ(path_exists(plan_path()), !settled);
        } // Killed.

        // With the holder gone its lock is gone too, so a 0600 plan is settled now. A 0644 plan
        // went in the first call, and this one changes nothing.
        must(reconcile_pending_platform_update());
        EXPECT_EQ(stored_record().state, "up_to_date");
        EXPECT_FALSE(path_exists(plan_path()));

        put_file(plan_path(), "{}");
        ASSERT_EQ(chmod(plan_path().c_str(), mode), 0);
        // This time the old plan is locked while a new one is prepared over it.
        const LingeringFork holder([&] {
            const int held = open(plan_path().c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        });
        const auto asked = std::chrono::steady_clock::now();
        must(prepare_platform_update({package, "3.0.0", sha256}));
        // The holder lives to the end of the round, so waiting for its lock would never end; the
        // bound shows that neither mode makes the writer do so.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
        must(cancel_platform_update());
        // Without this the next round would start from "up_to_date" instead of a new "not_checked"
        // record.
        must(remove_if_present(platform_update_manifest_path()));
    }
}

TEST_F(Plan, IsSettledWhenItsTargetIsRunning)
{
    // By a Platform that has ended since.
    ForkedWork earlier_run([&] { must(prepare_platform_update({package, std::string(PLATFORM_VERSION), sha256})); });
    // The child must have ended before reconciling, since its lock would otherwise keep the plan
    // from being settled.
    ASSERT_TRUE(earlier_run.succeeds_within(10s));
    update_status();
    // The leftovers make it visible that settling clears both fields and does not merely change
    // the state.
    edit_record([](auto& record) {
        record.state = "installing";
        record.staged_path = record.last_error = "left over";
    });

    must(reconcile_pending_platform_update());
    const auto record = stored_record();
    EXPECT_EQ(record.state, "up_to_date");
    EXPECT_EQ(record.source, "Completed Customer Self-Update");
    EXPECT_EQ(record.staged_path + record.last_error, "");
    EXPECT_FALSE(path_exists(plan_path()));
    EXPECT_THAT(
        installation_log(), HasSubstr(fmt::format("reconciled successfully at version {}.\n", PLATFORM_VERSION)));
}

TEST_F(Plan, IsKeptAndReportedWhenAnyOtherVersionIsRunning)
{
    // The trailing blank shows that the target is compared exactly. Prepare would trim it, so
    // these plans are written directly.
    const auto nearly = fmt::format("{} ", PLATFORM_VERSION);
    const std::pair<std::string, std::string> cases[] = {
        {R"({"targetVersion": "3.0.0"})", "3.0.0"},
        {json::compact(json::Object{{"targetVersion", nearly}}), nearly},
        {"[]", ""},
    };
    // A plan without a target, such as "[]", is also a missed update: the message then has nothing
    // between "version " and the full stop.
    for (const auto& [plan, target] : cases) {
        put_file(plan_path(), plan);
        must(reconcile_pending_platform_update());
        EXPECT_EQ(stored_record().state, "error");
        EXPECT_EQ(update_status().last_error,
            "The update installer did not activate target version " + target
                + ". The previous Platform installation remains available.");
        EXPECT_TRUE(is_file(plan_path()));
    }
}

// As a Platform that another network namespace started on the same workspace, or the hand-off while the installer
// runs, holds it. Once the holder has gone, however it ended, the plan is settled as any other.
TEST_F(Plan, IsLeftAsItIsWhileAnotherProcessHoldsIt)
{
    const auto ready = home() / "prepared";
    for (const bool completed : {false, true}) {
        SCOPED_TRACE(completed ? "completed" : "missed");
        update_status();
        edit_record([](auto& record) { record.state = "installing"; });
        const auto record = must(read_file(platform_update_manifest_path()));
        // The marker of the first round would let the second go on before its child has written
        // the plan.
        must(remove_if_present(ready));
        // Held in an optional so that the child can be killed halfway through the round. It pauses
        // after writing, which keeps it alive and the lock held.
        std::optional<ForkedWork> holder(std::in_place, [&] {
            must(prepare_platform_update({package, completed ? std::string(PLATFORM_VERSION) : "3.0.0", sha256}));
            put_file(ready, "");
            pause();
        });
        // Reconciling before the marker appears could run ahead of the child's lock.
        ASSERT_TRUE(eventually([&] { return path_exists(ready); }));
        const auto plan = must(read_file(plan_path()));

        must(reconcile_pending_platform_update());
        // Whole file contents are compared, so even a rewrite that changed only one field would
        // show.
        EXPECT_EQ(read_file(platform_update_manifest_path()), record);
        EXPECT_EQ(read_file(plan_path()), plan);

        holder.reset(); // Killed.
        must(reconcile_pending_platform_update());
        EXPECT_EQ(stored_record().state, completed ? "up_to_date" : "error");
        EXPECT_EQ(stored_record().last_error,
            completed ? ""
                      : "The update installer did not activate target version 3.0.0. The previous Platform "
                        "installation remains available.");
        EXPECT_EQ(path_exists(plan_path()), !completed);
    }
}

TEST_F(Plan, LeavesTheRecordAloneWhenAbsentOrDamaged)
{
    must(reconcile_pending_platform_update());
    // Unlike "[]", this is not JSON at all: it is an error for the caller and no missed update, so
    // no record is written.
    put_file(plan_path(), "{");
    EXPECT_THAT(error_of(reconcile_pending_platform_update()), StartsWith("Invalid pending Platform update plan: "));
    EXPECT_FALSE(path_exists(platform_update_manifest_path()));
}

} // namespace
} // namespace velmora
