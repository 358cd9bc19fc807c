/*
 * Asks the runtime commands for status, heartbeats, focus and shortcuts while products are
 * installed, launched, changed and stopped. The answers are put together from the product record,
 * the session file and the open windows, so the tests alter one of these and check what the
 * commands then say. The classifier test at the end stands apart and needs no fixture.
 */
#include "common/clock.h"
#include "os/folders.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"
#include "runtime/classifier.h"
#include "runtime/control.h"
#include "runtime/product_shortcuts.h"
#include "runtime/sessions.h"
#include "runtime/status.h"
#include "runtime_fixture.h"

namespace velmora {
namespace {

using RuntimeCommands = Runtime;

TEST_F(RuntimeCommands, TheStatusFollowsTheProductThroughItsLife)
{
    // The status is asked for anew at each call. The id has a blank and a capital, finds "notes"
    // all the same, and is handed back exactly as given.
    const auto labels = [&] {
        const auto s = get_secure_runtime_status(app, " Notes");
        EXPECT_EQ(s.product_id, " Notes");
        return fmt::format(
            "{}, {}, {}, {}, {}", s.status, s.runtime_label, s.integrity_label, s.lifecycle_state, s.session_state);
    };
    EXPECT_EQ(labels(), "Installation Required, Not Installed, Not Available, not_installed, stopped");

    // A package with a foreign signer is told as needing repair before anyone tries to launch it.
    // Installing a good one over it is enough to clear that.
    install("notes", current_package({.product_id = "notes", .foreign_signer = true}));
    EXPECT_EQ(labels(), "Repair Required, Protected Runtime, Repair Required, repair_required, stopped");

    install("notes");
    EXPECT_EQ(labels(), "Ready to Play, Protected Runtime, Verified, installed, stopped");
    EXPECT_EQ(get_secure_runtime_status(app, "notes").runtime_seconds, 0U);
    EXPECT_THAT(get_running_secure_runtimes(app), IsEmpty());

    must(launch("notes"));
    EXPECT_EQ(labels(), "Running, Protected Runtime, Verified, running, running");
    // The session id is also the name of the folder that the run was decrypted into.
    EXPECT_EQ(get_running_secure_runtimes(app).at(0).session_id, runs_of("notes").at(0).filename());
}

TEST_F(RuntimeCommands, TheStatusNamesTheReleaseThatRunsUntilItEnds)
{
    const auto named = [&] {
        const auto status = get_secure_runtime_status(app, "notes");
        return status.version + " " + status.release;
    };
    // The release told is the record's "r9", never the contract's own text.
    install("notes", current_package({.product_id = "notes", .version = "1.0.0", .release = "2026.1"}));
    must(launch("notes"));
    // The record changes while the product runs, as an update would change it. The status keeps
    // "1.0.0 r9" from the launch, and turns to "2.0.0 r2", with the release taken from
    // build_number, only after the stop.
    must(change_product_record("notes", [](ProductPackageRecord& record) {
        record.version = "2.0.0";
        record.build_number = "r2";
    }));

    EXPECT_EQ(named(), "1.0.0 r9");
    EXPECT_EQ(get_running_secure_runtimes(app).at(0).version, "1.0.0");

    must(stop_secure_runtime(app, "notes"));
    EXPECT_EQ(named(), "2.0.0 r2");
}

TEST_F(RuntimeCommands, HeartbeatsAreCountedAndNoNumberWrapsAround)
{
    install("notes");
    EXPECT_EQ(error_of(heartbeat_runtime_session(app, "notes")), "The protected product is not running.");
    must(launch("notes"));
    // Sets up three extremes at once: a start 9000 seconds in the future, a last heartbeat 9000
    // seconds in the past, and a counter one below its maximum.
    must(change_runtime_session("notes", [](RuntimeSession& session) {
        session.started_at = unix_time_secs() + 9000;
        session.last_heartbeat_at -= 9000;
        session.heartbeat_count = UINT64_MAX - 1;
    }));
    EXPECT_GE(get_secure_runtime_lifecycle_status(app, "notes").heartbeat_age_seconds, 9000U);

    // The first heartbeat brings the counter to its maximum and the second leaves it there instead
    // of going round to 0.
    EXPECT_EQ(must(heartbeat_runtime_session(app, "notes")).heartbeat_count, UINT64_MAX);
    const auto status = must(heartbeat_runtime_session(app, "notes"));

    EXPECT_EQ(status.heartbeat_count, UINT64_MAX);
    // The start still lies in the future, so an unsigned "now minus start" would be enormous; the
    // answer stops at 0.
    EXPECT_EQ(status.runtime_seconds, 0U);
    EXPECT_LT(status.heartbeat_age_seconds, 9000U);
    // The largest 64-bit number must stand in the file digit for digit, which a detour through a
    // double would not preserve.
    EXPECT_THAT(must(read_file(runtime_session_files().at(0))), HasSubstr("18446744073709551615"));
}

TEST_F(RuntimeCommands, FocusRaisesTheWindowOrDropsASessionThatHasNone)
{
    install("notes");
    must(launch("notes"));
    // Adds a session marked as running for a product with no window and no record, as a leftover
    // would look.
    add_runtime_session({.product_id = "gone", .state = "running"});

    EXPECT_TRUE(must(focus_secure_runtime(app, "notes")).running);
    EXPECT_EQ(error_of(focus_secure_runtime(app, "gone")), "The protected product is not running.");

    EXPECT_TRUE(app.window("product-notes")->state.focused);
    EXPECT_FALSE(find_runtime_session("gone"));
    // One event is expected in total, so raising the window of "notes" sent none.
    EXPECT_THAT(app.events("qz-runtime-window-closed"),
        ElementsAre(R"({"productId":"gone","reason":"stale-focus-reconciliation","running":false,)"
                    R"("runtimeState":"not_installed"})"));
}

TEST_F(RuntimeCommands, ShortcutsAreRecoveredOnceForTheProductsThatCanUseOne)
{
    set_environment("ProgramFiles", must(os::current_executable()).parent_path());
    EXPECT_EQ(error_of(create_product_desktop_shortcut("valid")), "The protected product is not installed.");
    // Four of these six are attempted: "missing" is created, "damaged" repaired, "valid" left
    // alone, and "bad id" fails. The other two are changed below so that they are not eligible and
    // do not count.
    for (const auto* id : {"missing", "damaged", "valid", "bad id", "first", "unverified"})
        install(id);
    must(change_product_record("first", [](auto& record) { record.package_type = PACKAGE_TYPE_FIRST; }));
    must(change_product_record("unverified", [](auto& record) { record.verified = false; }));
    must(create_product_desktop_shortcut("valid"));
    // With nothing but the read permission left, the shortcut file still exists but no longer
    // passes as valid, so the record must say that there is none.
    std::filesystem::permissions(
        must(create_product_desktop_shortcut("damaged")).shortcut_path, std::filesystem::perms::owner_read);
    EXPECT_FALSE(record_of("damaged").shortcut_created);

    const auto summary = recover_installed_product_shortcuts();

    EXPECT_EQ(summary.attempted, 4U);
    EXPECT_EQ(summary.status, "Shortcut recovery complete: 1 created, 1 repaired, 1 already valid, 1 failed.");
    EXPECT_TRUE(record_of("damaged").shortcut_created && get_secure_runtime_status(app, "missing").shortcut_available);
    // The second call does no work and says so, because recovery runs once per session.
    EXPECT_EQ(recover_installed_product_shortcuts().status,
        "Shortcut recovery was already completed for this Platform session.");
}

TEST(Classifier, TellsACallerOfItsContractThatThereIsNoModel)
{
    // The requestId is a number here and must come back as that number, not as text. The answer's
    // keys come out in alphabetical order.
    const json::Object request{{"contractVersion", "qz.vision.dalvory-grid.v1"}, {"requestId", 7}};

    EXPECT_EQ(json::compact(classify_dalvory_grid(request)),
        R"({"contractVersion":"qz.vision.dalvory-grid.v1","engine":{"modelSha256":null,)"
        R"("name":"Velmora Native Classifier Foundation","version":"0.1.0-foundation"},)"
        R"("error":"NATIVE_0_36_MODEL_NOT_INSTALLED","ok":false,"requestId":7})");
    // A null pointer makes a JSON null, which is not a request, so the answer carries neither
    // engine nor requestId.
    EXPECT_EQ(
        json::compact(classify_dalvory_grid(nullptr)), R"({"error":"INVALID_NATIVE_CLASSIFIER_REQUEST","ok":false})");
}

} // namespace
} // namespace velmora
