#include "runtime/runtime_cache.h"

#include "registry/installed_layout.h"
#include "registry/product_registry.h"
#include "runtime_fixture.h"
#include "storage/folders.h"
#include "storage/logs.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using StartUpCleaning = Runtime;

TEST_F(StartUpCleaning, CreatesNoWorkspace)
{
    EXPECT_EQ(recover_orphan_runtime_sessions().reason, "startup-orphan-recovery");
    EXPECT_EQ(must(startup_remove_retired_isolation_caches()), 0U);

    EXPECT_FALSE(path_exists(programdata_root()));
}

TEST_F(StartUpCleaning, RemovesWhatACrashLeftAndNothingElse)
{
    install("notes");
    must(change_product_record("notes", [](auto& record) { record.runtime_state = "running"; }));
    const auto registry = programdata_root() / "Registry";
    put_file(product_runtime_cache("notes") / "A/lib/game.js", "12345");
    put_file(protected_runtime_root() / "old/releases/r1/RuntimeCache/B/index.html", "678");
    put_file(registry / "runtime-session-a.json/in-the-way", "");
    put_file(registry / "runtime-session-notes.json", "{}");
    put_file(registry / "shortcut-notes.json", "{}");
    const auto outside = home() / "outside/RuntimeCache/keep";
    put_file(outside, "not ours");
    fs::create_symlink(home() / "outside", protected_runtime_root() / "link");
    fs::create_symlink(outside, product_runtime_cache("notes") / "A/link");

    const auto summary = recover_orphan_runtime_sessions();

    EXPECT_THAT(runs_of("notes"), IsEmpty());
    EXPECT_THAT(summary.failures, ElementsAre(StartsWith("Cannot remove stale runtime registry record ")));
    EXPECT_THAT(must(read_file(installation_log_path(programdata_root()))),
        HasSubstr("Runtime cache startup recovery completed: 2 orphan session(s) removed, "
                  "1 stale registry record(s) removed, 8 byte(s) reclaimed, 1 failure(s)."));
    EXPECT_THAT(logged("runtime-cache-lifecycle.jsonl", "reason"), ElementsAre("startup-orphan-recovery"));
    EXPECT_EQ(record_of("notes").runtime_state, "installed");
    EXPECT_TRUE(is_file(outside) && is_file(registry / "shortcut-notes.json"));
}

TEST_F(StartUpCleaning, RemovesRetiredCachesEvenWhenReadOnly)
{
    const auto locked = protected_runtime_root() / "notes/M6Isolation/locked";
    put_file(locked / "file", "");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    put_file(protected_runtime_root() / "m6isolation/file", "");
    put_file(protected_runtime_root() / "chart/m6isolation", "a file");

    EXPECT_EQ(must(startup_remove_retired_isolation_caches()), 2U);

    EXPECT_FALSE(path_exists(locked.parent_path()));
    EXPECT_TRUE(is_file(protected_runtime_root() / "chart/m6isolation"));
}

} // namespace
} // namespace velmora
