/*
 * Runs install_platform_update on a downloaded update and checks what it leaves behind. On success
 * these are private copies of installer and program, a plan, a started script and an application
 * told to end with status 0; on refusal or failure the application goes on, and the tests look for
 * leftovers. Tests call stage() first, because they then alter the stored record, the staged file
 * or the folders around it. The shell is replaced by a small program that shows what it was given.
 * Reconciling judges the plan afterwards, once nobody holds it.
 */
#include "update/handoff.h"

#include "common/text.h"
#include "crypto/sha256.h"
#include "os/folders.h"
#include "os/hold.h"
#include "storage/folders.h"
#include "support/child_process.h"
#include "update/download.h"
#include "update/reconcile.h"
#include "update_fixture.h"

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The folder named may lie above the private one: whoever can write to a parent can rename what is
// below it and put something else in its place.
std::string others_can_change(const Path& folder)
{
    return fmt::format("The Platform update was not installed: another user of this computer can change the folder {}. "
                       "Make sure that only you can change it and the folders above it, then try again.",
        folder.string());
}

// The replaced shell writes its file only when called with -c and a text, so a missing "started"
// file means that no script was launched that way.
class Handoff : public UpdateWithCloud {
protected:
    // The real shell would wait for this test's end, and then start the test program again. It is handed the text that
    // was written, since the file may have been swapped by then.
    Handoff() { provide_program("sh", R"([ "$1" = -c ] && printf %s "$2" >"$HOME/started")"); }

    // Loops call this at the head of each case to get a fresh verified download, whatever the case
    // before did to the record or the files.
    void stage()
    {
        publish_and_discover();
        must(download_platform_update(app, "job"));
    }

    const Path script = platform_update_folder() / "run-verified-platform-update.sh";
    // In the sandbox this is .cache/com.velmora.platform/platform-update under the home folder, so
    // its parent is the application's cache and the one above that is .cache itself. It is apart
    // from the staging folder, where the download and the script lie.
    const Path private_folder = must(app_cache_dir()) / "platform-update";
};

TEST_F(Handoff, LeavesSnapshotPlanAndScriptBehindAndEndsTheApplication)
{
    stage();
    const auto executable = must(os::current_executable());
    const auto snapshot = platform_update_folder() / "Rollback/2-7-24" / executable.filename();
    // Leftovers of an earlier attempt must be replaced, not kept or taken as a failure.
    for (const auto& earlier : {snapshot, script})
        put_file(earlier, "earlier");
    // Opened to everyone beforehand, so the modes 0700 and 0600 expected below show that existing
    // entries are closed again and not just new ones made narrow.
    for (const auto& opened : {installer.parent_path(), script})
        fs::permissions(opened, fs::perms::all);
    // As in the folder of temporary files, others may add names here but not touch ours.
    must(make_folders(private_folder));
    fs::permissions(private_folder.parent_path().parent_path(), static_cast<fs::perms>(01777));
    edit_record([&](auto& record) {
        // Surrounding blanks, even a no-break space, and an upper-case digest must not count as
        // tampering. The result and the plan hold the trimmed path and the lower-case digest.
        record.staged_path = "\u00a0" + installer.string() + " \n";
        record.installer_sha256 = ascii_upper(record.installer_sha256);
    });

    const auto result = must(install_platform_update(app));
    EXPECT_EQ(app.exit_status(), 0);
    // The shell runs on its own and may still be writing, so its file is polled until it equals
    // the script.
    EXPECT_TRUE(eventually([&] { return read_file(home() / "started").value_or("") == must(read_file(script)); }));
    EXPECT_EQ(result.installer_path, installer);
    EXPECT_EQ(result.rollback_snapshot_path, snapshot);
    EXPECT_EQ(must(size_of_file(snapshot)), must(size_of_file(executable)));
    EXPECT_EQ(stored_record().state, "installing");
    EXPECT_EQ(mode_of(installer.parent_path()), 0700U);
    EXPECT_EQ(mode_of(script), 0600U);

    // The script runs and restores only copies of what was verified, in folders of this user's alone.
    const auto installer_copy = private_folder / "installer/setup.exe";
    const auto snapshot_copy = private_folder / "rollback" / executable.filename();
    EXPECT_EQ(read_file(installer_copy), INSTALLER_TEXT);
    EXPECT_EQ(must(read_file(snapshot_copy)), must(read_file(executable)));
    for (const auto& [path, mode] : {std::pair{installer_copy, 0600U}, {snapshot_copy, 0600U},
             {installer_copy.parent_path(), 0700U}, {snapshot_copy.parent_path(), 0700U}})
        EXPECT_EQ(mode_of(path), mode) << path;
    // The script names the private copies, while the result above and the plan below name the
    // staged installer and the snapshot in the Rollback folder.
    const auto text = must(read_file(script));
    EXPECT_THAT(text, HasSubstr(fmt::format("\ninstaller='{}'\n", installer_copy.string())));
    EXPECT_THAT(text, HasSubstr(fmt::format("\ninstaller_sha256='{}'\n", sha256_hex(INSTALLER_TEXT))));
    EXPECT_THAT(text, HasSubstr(fmt::format("\nbackup_exe='{}'\n", snapshot_copy.string())));

    const auto plan = read_json(plan_path());
    // The time of preparation cannot be known beforehand, so it is taken from the plan itself; the
    // other values are all fixed.
    EXPECT_EQ(plan,
        (json::Object{{"schemaVersion", 2}, {"state", "installer_handoff"}, {"targetVersion", "3.0.0"},
            {"currentVersion", PLATFORM_VERSION}, {"currentExecutable", executable.string()},
            {"installerPath", installer.string()}, {"installerSha256", sha256_hex(INSTALLER_TEXT)},
            {"rollbackSnapshotPath", snapshot.string()}, {"signingKeyId", UPDATE_KEY_IDS[0]},
            {"preparedAt", plan["preparedAt"]},
            {"preserveDirectories", json::Array{"Products", "Registry", "Backups", "Logs", "ProtectedRuntime"}}}));
}

// The Platform ends at once, and the installer runs after that: the script keeps the plan from being judged meanwhile.
TEST_F(Handoff, GivesTheScriptItsHoldOnThePlan)
{
    stage();
    // The name appears by a rename, so the file is complete as soon as the test can see it. The
    // shell then keeps its descriptors open for up to 1000 × 0.01 seconds, or until "installed"
    // exists.
    const auto shared = home() / "shared";
    // As the script, which keeps descriptor 3 until the installer has run.
    provide_program("sh", R"(readlink /proc/$$/fd/3 >"$HOME/shared.new" && mv "$HOME/shared.new" "$HOME/shared"
for _ in $(seq 1000); do [ -e "$HOME/installed" ] && exit; sleep 0.01; done)");
    // Done in a fork because the Platform has to end for real: its own descriptors close with it,
    // and what still holds the lock must be the script.
    ForkedWork platform([&] { must(install_platform_update(app)); });
    ASSERT_TRUE(platform.succeeds_within(20s));
    ASSERT_TRUE(eventually([&] { return path_exists(shared); }));
    EXPECT_EQ(trim(must(read_file(shared))), must(resolve_path(pending_platform_update_lock_path())).string());

    // While the script holds the lock, reconciling has to leave both record and plan alone.
    must(reconcile_pending_platform_update());
    EXPECT_EQ(stored_record().state, "installing");
    EXPECT_TRUE(is_file(plan_path()));

    put_file(home() / "installed", "");
    // The lock comes free when the shell exits. The hold taken here is a temporary that is gone at
    // the end of the statement, so it does not stand in the way of the next reconcile.
    EXPECT_TRUE(eventually([&] { return must(os::hold_alone(pending_platform_update_lock_path())).has_value(); }));
    must(reconcile_pending_platform_update());
    // No installer really ran, so the version is still the old one, and the plan, now free to be
    // judged, counts as failed.
    EXPECT_THAT(stored_record().last_error, HasSubstr("did not activate target version 3.0.0."));
}

TEST_F(Handoff, RunsNothingThatItCannotProveAgain)
{
    constexpr auto NOT_VERIFIED = "The Platform update must be downloaded and fully verified before installation.";
    const std::pair<std::function<void(UpdateRecord&)>, const char*> cases[] = {
        {[](auto& record) { record.state = "update_available"; }, NOT_VERIFIED},
        {[](auto& record) { record.sha256_verified = false; }, NOT_VERIFIED},
        {[](auto& record) { record.signature_verified = false; }, NOT_VERIFIED},
        {[](auto& record) { record.latest_version = PLATFORM_VERSION; },
            "The staged installer is not newer than the running Platform."},
        {[&](auto&) { must(remove_if_present(installer)); }, "The verified Platform installer is no longer available."},
        {[&](auto&) { put_file(installer, "swapped"); },
            "The staged installer changed after download. SHA-256 verification failed."},
        {[&](auto& record) {
             // File and digest are changed together, so the SHA-256 check passes and the signature
             // has to catch it.
             put_file(installer, "swapped");
             record.installer_sha256 = sha256_hex("swapped");
         },
            "Platform update Ed25519 signature verification failed."},
        {[](auto& record) { record.signing_key_id = "stranger"; },
            "Platform update signing key ID is not trusted: stranger"},
    };
    // The messages also fix which check speaks first. A swapped file alone, for example, fails on
    // its digest before the signature is looked at.
    for (const auto& [tamper, error] : cases) {
        stage();
        edit_record(tamper);
        EXPECT_EQ(error_of(install_platform_update(app)), error);
    }
    EXPECT_FALSE(path_exists(script) || path_exists(plan_path()) || path_exists(platform_rollback_path()));
    // No value means that the application was not asked to end; a successful hand-off sets 0.
    EXPECT_EQ(app.exit_status(), std::nullopt);
}

TEST_F(Handoff, RunsOnlyTheInstallerInItsPrivateFolder)
{
    constexpr auto NOT_STAGED = "The staged installer is not a file in the Platform update staging folder.";
    // Each leads to a verified copy where others may be able to swap it.
    const auto copy = home() / "setup.exe";
    const auto folder = installer.parent_path();
    const std::tuple<const char*, std::function<void(UpdateRecord&)>, const char*> cases[] = {
        {"elsewhere", [&](auto& record) { record.staged_path = copy.string(); }, NOT_STAGED},
        {"out by ..",
            [&](auto& record) {
                // What lies there is a true copy with the right digest, so its place alone speaks
                // against it.
                must(copy_over(installer, folder.parent_path() / "setup.exe"));
                record.staged_path = (folder / ".." / "setup.exe").string();
            },
            NOT_STAGED},
        {"through a link",
            [&](auto&) {
                must(remove_if_present(installer));
                fs::create_symlink(copy, installer);
            },
            NOT_STAGED},
        {"through a hard link",
            [&](auto&) {
                // A hard link looks like any regular file. What gives it away is its link count of
                // 2: the content can be changed through the other name.
                must(remove_if_present(installer));
                fs::create_hard_link(copy, installer);
            },
            NOT_STAGED},
        {"under another name",
            [&](auto& record) {
                // Right folder and right content, but not the file name that the record holds.
                must(copy_over(installer, folder / "setup.exe.part"));
                record.staged_path = (folder / "setup.exe.part").string();
            },
            NOT_STAGED},
        {"open to others", [&](auto&) { fs::permissions(installer, static_cast<fs::perms>(0666)); }, NOT_STAGED},
        // Without a name the folder itself would be taken for the installer.
        {"under no name",
            [&](auto& record) {
                // Both paths end in a slash and so have an empty file name, which would make them
                // agree with each other.
                record.installer_filename = "setup.exe/";
                record.staged_path = (folder / "").string();
            },
            NOT_STAGED},
        {"through a linked folder",
            [&](auto&) {
                must(rename_path(folder, home() / "staging"));
                fs::create_directory_symlink(home() / "staging", folder);
            },
            "Cannot create Platform update staging directory: "},
    };
    for (const auto& [where, tamper, error] : cases) {
        SCOPED_TRACE(where);
        stage();
        // Has to come before the tampering, since some cases link to this copy.
        must(copy_over(installer, copy));
        edit_record(tamper);
        EXPECT_THAT(error_of(install_platform_update(app)), StartsWith(error));
        // Takes away links and odd files, so that the next download starts in a new folder. In the
        // last case the folder is itself a link.
        must(remove_tree(folder));
    }
    EXPECT_FALSE(path_exists(script) || path_exists(plan_path()) || path_exists(platform_rollback_path()));
    EXPECT_FALSE(path_exists(home() / "started"));
    EXPECT_EQ(app.exit_status(), std::nullopt);
}

TEST_F(Handoff, RefusesWhereAnotherUserCouldSwapWhatTheScriptRunsAndClosesItsOwnFolders)
{
    const auto cache = private_folder.parent_path();
    // With refused_at set, the installation must fail and name that folder. Without it, the
    // installation must succeed and narrow the folder itself.
    const struct {
        Path folder;
        unsigned mode;
        mode_t mask;
        std::optional<Path> refused_at;
    } cases[] = {
        // The refusals come first: they leave nothing behind.
        {home(), 0777, 022, home()},
        {home() / ".cache", 0777, 022, home() / ".cache"},
        // Ours, so closed again.
        {cache, 0770, 022, std::nullopt},
        {private_folder, 0757, 022, std::nullopt},
        // As made under the mask of a user with a group of the user's own.
        {private_folder, 0775, 002, std::nullopt},
    };
    for (const auto& [folder, mode, mask, refused_at] : cases) {
        SCOPED_TRACE(fmt::format("{} {:o}", folder.string(), mode));
        stage();
        // The cache goes so that it is made anew under the mask of the case: a mode of 0777
        // becomes 0755 under 022, but 0775 under 002. In the last case the cache is therefore open
        // to the group as well.
        must(remove_tree(cache));
        const auto earlier_mask = umask(mask);
        must(make_folders(private_folder));
        fs::permissions(folder, static_cast<fs::perms>(mode));
        const auto outcome = install_platform_update(app);
        // The mask belongs to the whole process, and an open home folder would have later cases
        // refused too, so both are set back before anything is checked.
        umask(earlier_mask);
        fs::permissions(folder, fs::perms::owner_all);

        if (refused_at) {
            EXPECT_EQ(error_of(outcome), others_can_change(*refused_at));
            EXPECT_FALSE(path_exists(script) || path_exists(plan_path()) || path_exists(platform_rollback_path()));
            EXPECT_FALSE(path_exists(private_folder / "installer/setup.exe"));
            EXPECT_EQ(app.exit_status(), std::nullopt);
            continue;
        }
        EXPECT_EQ(error_of(outcome), "(no error)");
        for (const auto& own : {cache, private_folder, private_folder / "installer", private_folder / "rollback"})
            EXPECT_EQ(mode_of(own), 0700U) << own;
    }
}

TEST_F(Handoff, MakesAMissingCacheForTheCustomerAloneWhateverTheUmask)
{
    stage();
    must(remove_tree(home() / ".cache"));
    const auto earlier_mask = umask(002);
    // With this mask a folder made in the usual way would be open to its group, and the hand-off
    // would depend on who is in that group.
    const auto outcome = install_platform_update(app);
    umask(earlier_mask);
    EXPECT_EQ(error_of(outcome), "(no error)");
    EXPECT_EQ(mode_of(home() / ".cache"), 0700U);
}

TEST_F(Handoff, TakesACacheThatItsGroupMayChangeOnlyWhereTheGroupHoldsTheCustomerAlone)
{
    const auto* nobodys = getgrnam("nogroup");
    if (geteuid() != 0 || !nobodys)
        GTEST_SKIP() << "Only the administrator may give a folder to the group of the user nobody.";
    const auto cache = home() / ".cache";
    // The administrator's group is the administrator's own.
    const std::pair<gid_t, bool> cases[] = {{nobodys->gr_gid, true}, {getegid(), false}};
    for (const auto& [group, refused] : cases) {
        SCOPED_TRACE(group);
        stage();
        must(make_folders(cache));
        // An owner of -1 leaves the owner as it is. The mode is the same in both cases, so the
        // group alone decides.
        ASSERT_EQ(chown(cache.c_str(), static_cast<uid_t>(-1), group), 0);
        fs::permissions(cache, static_cast<fs::perms>(0775));
        EXPECT_EQ(error_of(install_platform_update(app)), refused ? others_can_change(cache) : "(no error)");
        EXPECT_EQ(path_exists(script), !refused);
        EXPECT_EQ(path_exists(private_folder / "installer/setup.exe"), !refused);
    }
}

// Each place that is passed by lies on a disk of its own, in a fork.
TEST_F(Handoff, RunsTheInstallerFromTheFirstPlaceOfTheCustomersWhereProgramsMayRun)
{
    using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
    const auto disk = home() / "disk";
    const auto cache_folder = home() / ".cache/com.velmora.platform/platform-update";
    const auto runtime_copy = home() / "com.velmora.platform/platform-update/installer/setup.exe";
    // The cases follow the order in which places are tried: the cache, then the runtime folder,
    // then the one for temporary files. In the last case all three lie on the disk that forbids
    // programs.
    const struct {
        const char* where;
        Path mounted;
        unsigned long flags;
        Environment environment;
        std::optional<Path> copy; // Its beginning. Nothing where no place will do.
    } cases[] = {
        {"a cache where programs may not run", home() / ".cache", MS_NOEXEC, {}, runtime_copy},
        {"nor a runtime folder", home() / ".cache", MS_NOEXEC,
            {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", disk.string()}}, disk / "com.velmora.platform-"},
        {"a home that cannot be written", disk, MS_RDONLY, {{"HOME", disk.string()}}, runtime_copy},
        {"no place", disk, MS_NOEXEC,
            {{"XDG_CACHE_HOME", (disk / "cache").string()}, {"XDG_RUNTIME_DIR", (disk / "runtime").string()},
                {"TMPDIR", (disk / "temporary").string()}},
            std::nullopt},
    };
    for (const auto& [where, mounted, flags, environment, copy] : cases) {
        SCOPED_TRACE(where);
        stage();
        on_small_disk_with_owners(
            mounted, MIB,
            [&] {
                // Set inside the fork, so the changed variables do not reach the next case.
                for (const auto& [name, value] : environment)
                    set_environment(name, value);
                for (const auto* folder : {"runtime", "temporary"})
                    best_effort(make_folders(disk / folder));
                const auto outcome = install_platform_update(app);
                if (copy) {
                    EXPECT_EQ(error_of(outcome), "(no error)");
                    // The closing quote is left out on purpose of the comparison: in the folder of
                    // temporary files the name goes on after "com.velmora.platform-" with a part
                    // that the test cannot know.
                    EXPECT_THAT(must(read_file(script)), HasSubstr("\ninstaller='" + copy->string()));
                    // What a place that was passed by made for the copies has gone again.
                    EXPECT_FALSE(path_exists(cache_folder));
                    return;
                }
                // When no place will do, the message names the first one tried, the cache.
                EXPECT_EQ(error_of(outcome),
                    fmt::format("The Platform update was not installed: programs may not be run from the folder {}. "
                                "Mount its disk so that they may, or set XDG_CACHE_HOME to a folder on another disk, "
                                "then try again.",
                        (disk / "cache/com.velmora.platform/platform-update/installer").string()));
                EXPECT_EQ(app.exit_status(), std::nullopt);
                for (const auto* folder : {"cache", "runtime", "temporary"})
                    EXPECT_THAT(must(list_folder(disk / folder)), IsEmpty()) << folder;
            },
            flags);
    }
}

TEST_F(Handoff, TakesTheCacheWhereTheCustomersLinkLeads)
{
    stage();
    const auto cache = private_folder.parent_path();
    const auto elsewhere = home() / "elsewhere";
    must(remove_tree(cache));
    // The link needs an existing parent folder, and its target has to be there as well.
    for (const auto& folder : {elsewhere, cache.parent_path()})
        must(make_folders(folder));
    fs::create_directory_symlink(elsewhere, cache);
    EXPECT_EQ(error_of(install_platform_update(app)), "(no error)");
    // A link in place of the cache is followed, unlike one in place of the staging folder, which
    // is refused.
    EXPECT_EQ(read_file(elsewhere / "platform-update/installer/setup.exe"), INSTALLER_TEXT);
}

TEST_F(Handoff, KeepsNoPrivateCopyThatItCouldNotFinish)
{
    on_small_disk_with_owners(private_folder.parent_path(), MIB, [this] {
        // The filler makes the installer larger than the disk of 1 MiB. The download still
        // succeeds, as staging lies elsewhere, and it is the private copy that runs out of room.
        publish_and_discover({{"fillerBytes", 2 * MIB}});
        must(download_platform_update(app, "job"));

        EXPECT_EQ(error_of(install_platform_update(app)),
            "Cannot keep a private copy of the verified Platform installer: " + os_error(ENOSPC).text);
        // Even the platform-update folder made for the copy has to go.
        EXPECT_THAT(must(list_folder(private_folder.parent_path())), IsEmpty());
        EXPECT_EQ(stored_record().state, "ready");
    });
}

TEST_F(Handoff, KeepsNoPrivateCopyWhenTheProgramDoesNotFitAndInstallsOnceThereIsRoom)
{
    const auto cache = private_folder.parent_path();
    const auto program_size = must(size_of_file(must(os::current_executable())));
    on_small_disk_with_owners(cache, program_size + MIB, [&] {
        stage();
        const auto other_files = cache / "other-files";
        // This leaves about 1 MiB free: enough for the small installer, too little for a copy of
        // the program. The failure thus comes after the installer was copied, and that copy must
        // go too.
        put_file(other_files, std::string(program_size, '.'));

        EXPECT_EQ(error_of(install_platform_update(app)),
            "Cannot snapshot the current Platform executable: " + os_error(ENOSPC).text);
        EXPECT_EQ(app.exit_status(), std::nullopt);
        EXPECT_THAT(must(list_folder(cache)), ElementsAre(other_files));
        EXPECT_EQ(stored_record().state, "ready");

        must(remove_if_present(other_files));
        // Works without a new download, because the failed attempt left the record at "ready".
        EXPECT_EQ(error_of(install_platform_update(app)), "(no error)");
        EXPECT_EQ(app.exit_status(), 0);
    });
}

TEST_F(Handoff, IsWithdrawnWhenTheScriptCannotBeWrittenOrStarted)
{
    const auto expect_withdrawn = [&](std::string_view error) {
        EXPECT_THAT(error_of(install_platform_update(app)), StartsWith(error));
        EXPECT_EQ(app.exit_status(), std::nullopt);
        EXPECT_FALSE(path_exists(plan_path()));
        // A plan left behind would be judged here as an update that did not activate. The state
        // "ready" and the empty error show that there was nothing to judge.
        must(reconcile_pending_platform_update());
        EXPECT_EQ(update_status().state, "ready");
        EXPECT_EQ(update_status().last_error, "");
    };
    stage();

    // A folder in the script's place makes writing it fail.
    must(make_folders(script));
    expect_withdrawn("Cannot create the verified installer handoff script: ");

    // Without this the second attempt would stop at writing again and not get as far as the
    // launch, which fails because no sh is found on the new PATH.
    must(remove_tree(script));
    set_environment("PATH", (home() / "nowhere").string());
    expect_withdrawn("Cannot launch the Platform update handoff process: ");
}

} // namespace
} // namespace velmora
