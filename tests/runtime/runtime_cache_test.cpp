/*
 * Checks what start-up does with runs left by a crash and with retired isolation caches, each test
 * in a sandbox of its own. Files are laid down by hand, or a product is launched in a forked
 * process that is killed when its scope ends, so that a run is really left behind. The cleanups
 * then run in the test's own process, and folders, session files, registry records and logs show
 * what they took. Scopes therefore matter: a recovery inside the scope of a fork meets a living
 * owner, one after it meets a dead one.
 */
#include "runtime/runtime_cache.h"

#include "install/download.h"
#include "install/installation.h"
#include "install/installed_check.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"
#include "runtime/sessions.h"
#include "runtime_fixture.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "support/child_process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

using StartUpCleaning = Runtime;

// False comes from the first step that fails, be it creating, writing or closing, and ends the
// loop that fills the small disk.
bool put_file_if_room(const Path& path)
{
    auto file = File::create_new(path);
    return file && file->write(std::string(64 * 1024, 'x')) && file->close();
}

TEST_F(StartUpCleaning, CreatesNoWorkspace)
{
    EXPECT_EQ(recover_orphan_runtime_sessions().reason, "startup-orphan-recovery");
    EXPECT_EQ(must(startup_remove_retired_isolation_caches()), 0U);

    EXPECT_FALSE(path_exists(programdata_root()));
}

TEST_F(StartUpCleaning, RemovesWhatACrashLeftAndNothingElse)
{
    install("notes");
    // Nothing was launched, so the state that a crash would have left has to be written into the
    // record by hand.
    must(change_product_record("notes", [](auto& record) { record.runtime_state = "running"; }));
    const auto registry = programdata_root() / "Registry";
    // This run and the one below hold 5 + 3 = 8 bytes, the amount that the log line reports. The
    // two bytes of the session file are not counted.
    put_file(product_runtime_cache("notes") / "A/lib/game.js", "12345");
    // No product of this id is installed, yet its run is an orphan like the other and makes the
    // second of the two.
    put_file(product_runtime_cache("old") / "B/index.html", "678");
    // The file beneath turns the record's path into a folder that is not empty, which gives the
    // one expected failure. The other record must still be removed.
    put_file(registry / "runtime-session-a.json/in-the-way", "");
    put_file(registry / "runtime-session-notes.json", "{}");
    put_file(registry / "shortcut-notes.json", "{}");
    const auto outside = home() / "outside/RuntimeCache/keep";
    put_file(outside, "not ours");
    // One link stands where a product's folder would, with a RuntimeCache behind it, and the next
    // lies inside a run. Following either would delete the file outside.
    fs::create_symlink(home() / "outside", protected_runtime_root() / "link");
    fs::create_symlink(outside, product_runtime_cache("notes") / "A/link");

    const auto summary = recover_orphan_runtime_sessions();

    EXPECT_THAT(runs_of("notes"), IsEmpty());
    EXPECT_THAT(summary.failures, ElementsAre(StartsWith("Cannot remove stale runtime registry record ")));
    EXPECT_THAT(must(read_file(installation_log_path(programdata_root()))),
        HasSubstr("Runtime cache startup recovery completed: 2 orphan session(s) removed, "
                  "1 stale registry record(s) removed, 8 byte(s) reclaimed, 1 failure(s)."));
    // One recovery writes one event, however many runs it removed.
    EXPECT_THAT(logged("runtime-cache-lifecycle.jsonl", "reason"), ElementsAre("startup-orphan-recovery"));
    EXPECT_EQ(record_of("notes").runtime_state, "installed");
    EXPECT_TRUE(is_file(outside) && is_file(registry / "shortcut-notes.json"));
}

// A start that cannot reach the running instance, such as one in another network namespace, runs as one of its own.
TEST_F(StartUpCleaning, LeavesTheRunOfAnotherLivingProcessAndRecoversItOnceThatIsKilled)
{
    // Number of runs, presence of the session file and state in the record: the three things that
    // a recovery must change together or leave alone together.
    const auto left_of = [](std::string_view id) {
        return std::tuple(runs_of(id).size(), is_file(runtime_session_file(id)), record_of(id).runtime_state);
    };
    const auto removed = [](const RuntimeCleanupSummary& summary) {
        return std::tuple(summary.sessions_removed, summary.registry_records_removed);
    };
    install("notes");
    install("chart");
    must(change_product_record("chart", [](auto& record) { record.runtime_state = "running"; }));
    put_file(product_runtime_cache("chart") / "crashed/index.html", "");
    put_file(runtime_session_file("chart"), "{}");
    // As an earlier build may have spelt it.
    const auto otherwise_spelt = protected_runtime_root() / "notes/runtimecache/crashed";
    put_file(otherwise_spelt / "index.html", "");
    {
        // The process lives until the inner scope ends, so the first recovery meets a run that is
        // still owned.
        const LingeringFork elsewhere([&] { must(launch("notes")); });
        EXPECT_EQ(left_of("notes"), std::tuple(1U, true, "running"));

        const auto summary = recover_orphan_runtime_sessions();

        EXPECT_EQ(left_of("notes"), std::tuple(1U, true, "running"));
        EXPECT_EQ(left_of("chart"), std::tuple(0U, false, "installed"));
        EXPECT_FALSE(path_exists(otherwise_spelt));
        // The two sessions are chart's crashed run and the otherwise spelt folder of notes; the
        // one record is chart's session file.
        EXPECT_EQ(removed(summary), std::tuple(2U, 1U));
    } // Killed.

    // Only the run and the session file of the killed process are left to find, hence one of each.
    const auto summary = recover_orphan_runtime_sessions();

    EXPECT_EQ(left_of("notes"), std::tuple(0U, false, "installed"));
    EXPECT_EQ(removed(summary), std::tuple(1U, 1U));
}

// Earlier builds left the cache open to others and held nothing. Whoever opened it then, another user among them, may
// lock it in any way: neither a launch nor the recovery after a crash waits for them.
TEST_F(StartUpCleaning, NobodyWhoOpenedTheCacheOfAnEarlierBuildHoldsIt)
{
    install("notes");
    const auto cache = product_runtime_cache("notes");
    // Each pass ends with the run recovered, so the exclusive lock meets the same start as the
    // shared one.
    for (const int operation : {LOCK_SH, LOCK_EX}) {
        must(make_folders(cache));
        ASSERT_EQ(chmod(cache.c_str(), 0755), 0);
        const LingeringFork other([&] {
            // The descriptor stays open on purpose: flock lasts until the last descriptor of that
            // opening is closed, here when the process dies at the end of the pass.
            const int theirs = open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_EQ(flock(theirs, operation | LOCK_NB), 0);
        });
        {
            // The other process keeps its lock throughout, so a launch that waited for it would
            // not end by itself. The time limit tells such a wait from a slow launch.
            const auto asked = std::chrono::steady_clock::now();
            const LingeringFork platform([&] { must(launch("notes")); });
            EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
            ASSERT_EQ(runs_of("notes").size(), 1U);
            EXPECT_TRUE(is_file(runs_of("notes")[0] / "index.html"));
            // The launch must also have narrowed the mode from the 0755 set above, so that other
            // users can no longer open the folder.
            EXPECT_EQ(mode_of(cache), 0700U);
        } // Killed.

        // The launching process is dead by now, but the holder of the foreign lock is not; the
        // recovery has to get past it as well.
        recover_orphan_runtime_sessions();
        EXPECT_THAT(runs_of("notes"), IsEmpty());
        EXPECT_FALSE(path_exists(runtime_session_file("notes")));
        EXPECT_EQ(record_of("notes").runtime_state, "installed");
    }
}

// The run that a crash left is what a full disk needs to lose first.
TEST_F(StartUpCleaning, RecoversOnAFullDisk)
{
    install("notes");
    on_small_disk(protected_runtime_root() / "notes", 1 << 20, [&] {
        put_file(product_runtime_cache("notes") / "crashed/index.html", "");
        // Files named 0, 1, 2 and so on fill the disk until one no longer fits. At 64 KiB each, no
        // more than 16 go into 1 MiB.
        for (int n = 0; put_file_if_room(product_runtime_cache("notes") / "crashed" / std::to_string(n)); ++n) {}
        EXPECT_EQ(recover_orphan_runtime_sessions().sessions_removed, 1U);
        EXPECT_THAT(runs_of("notes"), IsEmpty());
    });
}

TEST_F(StartUpCleaning, RemovesRetiredCachesEvenWhenReadOnly)
{
    const auto locked = protected_runtime_root() / "notes/M6Isolation/locked";
    put_file(locked / "file", "");
    // Without write permission on the folder, an ordinary user cannot delete the file in it, so
    // the removal has to restore that permission first.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    put_file(protected_runtime_root() / "m6isolation/file", "");
    put_file(protected_runtime_root() / "chart/m6isolation", "a file");

    // The two are the folder under notes and the one directly under the root, in different
    // spellings. The plain file under chart has the name but is no folder, and stays.
    EXPECT_EQ(must(startup_remove_retired_isolation_caches()), 2U);

    EXPECT_FALSE(path_exists(locked.parent_path()));
    EXPECT_TRUE(is_file(protected_runtime_root() / "chart/m6isolation"));
}

TEST_F(StartUpCleaning, LeavesProductsNamedLikeTheCachesItRemoves)
{
    // Two products have the name of a cache as their id and two as their release, so a cleanup
    // that went by name alone, at whatever depth, would delete an installation.
    const PackageRecipe products[] = {
        {.product_id = "runtimecache"},
        {.product_id = "m6isolation"},
        {.product_id = "notes", .release = "RuntimeCache"},
        {.product_id = "chart", .release = "M6Isolation"},
    };
    const auto download = package_cache_folder() / "download.zip";
    for (const auto& product : products) {
        put_file(download, raw_zip(current_package(product)));
        must(install_protected_product_package(app, path_text(download), "file-1", 1));
        // Each of the four products gets one crashed run and one retired cache, which is why both
        // cleanups report 4 at the first start and 0 at the second.
        put_file(product_runtime_cache(product.product_id) / "crashed/index.html", "");
        put_file(protected_runtime_root() / product.product_id / "M6Isolation/index.html", "");
    }

    // Two starts: the second finds nothing left to do.
    for (const uint64_t removed : {4U, 0U}) {
        EXPECT_EQ(recover_orphan_runtime_sessions().sessions_removed, removed);
        EXPECT_EQ(must(startup_remove_retired_isolation_caches()), removed);
    }

    for (const auto& product : products) {
        const auto& id = product.product_id;
        EXPECT_TRUE(record_of(id).installed) << id;
        EXPECT_TRUE(must(verify_installed_protected_product(app, id)).accepted) << id;
        EXPECT_TRUE(record_of(id).verified) << id;
        // Launching shows that the installed files themselves survived, not just the records about
        // them.
        EXPECT_EQ(must(launch(id)).release, product.release);
        EXPECT_TRUE(is_file(runs_of(id).at(0) / "index.html")) << id;
    }
}

} // namespace
} // namespace velmora
