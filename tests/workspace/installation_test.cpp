/*
 * Exercises verification, repair and initialize_programdata on a workspace in the sandbox. The
 * manifest carries the installation's id and history, the report the findings of the last
 * verification, and the preparation record whether the workspace counts as ready. The tests damage
 * or remove one of these, run a call, and check both its answer and what it left on disk. Files
 * that cannot be read are refused or set aside, so their content survives.
 */
#include "common/clock.h"
#include "crypto/sha256.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/state_file.h"
#include "support/sandbox.h"
#include "workspace/installation_manifest.h"
#include "workspace/installation_status.h"
#include "workspace/paths.h"
#include "workspace/preparation.h"
#include "workspace/repair.h"

#include <future>

namespace velmora {
namespace {

using testing::MatchesRegex;

class Installation : public Sandbox {
protected:
    // Rewrites one field of a stored file as another build might have left it. The key must
    // already be there, since at() adds none.
    static void edit(const Path& file, const std::string& key, json::Value value)
    {
        auto record = try_read_state_file(file).value();
        record.as_object()->at(key) = std::move(value);
        put_file(file, json::pretty(record));
    }

    const Path root = programdata_root();
    const Path manifest_file = installation_manifest_path(root);
    const Path report_file = installation_report_path(root);
    const Path record_file = preparation_record_path(root);
};

TEST_F(Installation, FirstCallsAtOnceMakeOneManifest)
{
    // Neither call finds a manifest, so both may set out to create one; equal ids show that only
    // one was kept.
    auto other = std::async(std::launch::async, get_commercial_installation_manifest);
    const auto manifest = must(get_commercial_installation_manifest());

    EXPECT_EQ(must(other.get()).install_id, manifest.install_id);
    // The 32 digits have the layout of a random UUID without its hyphens: the 13th is the version,
    // 4, and the 17th is one of 8, 9, A or B.
    EXPECT_THAT(manifest.install_id, MatchesRegex("QZ-INSTALL-[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}"));
    EXPECT_EQ(manifest.installer_sha256, must(sha256_file_hex("/proc/self/exe")));
    ASSERT_EQ(manifest.history.size(), 1);
    EXPECT_EQ(manifest.history[0].event, "Fresh");
    EXPECT_EQ(manifest.history[0].from_version, std::nullopt);
}

TEST_F(Installation, AnotherVersionIsNotedOnceAsAnUpgrade)
{
    // Verification creates the manifest, which has to exist before its version can be changed.
    const auto fresh = must(verify_platform_installation());
    EXPECT_EQ(fresh.installation_type, "Fresh");
    edit(manifest_file, "platformVersion", "2.7.23");

    // Merely reading the manifest notes the change, as a second entry after "Fresh".
    EXPECT_EQ(must(get_commercial_installation_manifest()).history.at(1).from_version, "2.7.23");
    const auto upgraded = must(get_platform_installation_status());
    // Still 1 after another read: the first one also stored the current version, so there is no
    // difference left to note.
    EXPECT_EQ(upgraded.total_updates, 1);
    EXPECT_EQ(upgraded.install_id, fresh.install_id);
}

TEST_F(Installation, AnEarlierReportLendsItsDateAndVersion)
{
    must(verify_platform_installation());
    edit(report_file, "platformVersion", "2.7.10");
    edit(report_file, "installDate", "unix:5");
    // With the manifest gone, the report is the only trace of the earlier installation. The new
    // history therefore begins with an upgrade from 2.7.10 and not with "Fresh".
    must(remove_if_present(manifest_file));

    const auto status = must(verify_platform_installation());
    EXPECT_EQ(status.installation_type, "Upgrade");
    EXPECT_EQ(status.installed_at, "unix:5");
    EXPECT_EQ(must(get_commercial_installation_manifest()).history.at(0).from_version, "2.7.10");
    // The verification wrote the report anew, and the early date must survive that too.
    EXPECT_EQ(try_read_state_file<PlatformInstallationReport>(report_file).value().install_date, "unix:5");
}

TEST_F(Installation, ADamagedManifestIsRefusedAndKept)
{
    must(verify_platform_installation());
    // Valid JSON without a single field, so it is refused for its content and not its syntax.
    put_file(manifest_file, "{}");

    const auto* refusal = "Invalid commercial installation manifest: missing field `schemaVersion` at line 1 column 2";
    EXPECT_EQ(error_of(verify_platform_installation()), refusal);
    EXPECT_EQ(error_of(repair_platform_installation()), refusal);
    // The status still answers, so a damaged manifest does not leave the user without any.
    EXPECT_EQ(must(get_platform_installation_status()).installation_type, "Unknown");
    // Replacing the file would start the history over, so repair leaves it alone as well.
    EXPECT_EQ(must(read_file(manifest_file)), "{}");
}

TEST_F(Installation, TheStatusIsTheStoredReportUntilTheNextVerification)
{
    initialize_programdata();
    EXPECT_TRUE(must(get_platform_installation_status()).ready);

    must(remove_tree(root / "Temp"));
    // An empty file will do, because only the path of a pending plan is reported.
    put_file(pending_platform_update_plan_path(root), "");
    // Neither change shows yet: the answer comes from the report that initialising stored.
    EXPECT_TRUE(must(get_platform_installation_status()).ready);
    put_file(report_file, "{");
    EXPECT_THAT(error_of(get_platform_installation_status()), StartsWith("Invalid installation report: "));

    // The damaged report stops the status but not a verification, which writes a new one and now
    // sees both changes.
    const auto status = must(verify_platform_installation());
    EXPECT_FALSE(status.ready);
    EXPECT_THAT(status.missing_directories, ElementsAre(root / "Temp"));
    EXPECT_EQ(status.pending_update_path, pending_platform_update_plan_path(root));
    EXPECT_THAT(must(read_file(installation_log_path(root))), EndsWith("verification completed: repair_required.\n"));
}

TEST_F(Installation, RepairBuildsAWorkspaceFromNothingAndThenLeavesItAlone)
{
    const auto [installation, repair] = must(repair_platform_installation());
    EXPECT_TRUE(installation.ready);
    EXPECT_EQ(installation.installation_type, "Repair");
    EXPECT_EQ(repair.created_folders.size(), 9);
    // The order is that of the restoring, with the report last.
    EXPECT_THAT(repair.restored_files, ElementsAre(record_file, release_info_path(root), report_file));
    EXPECT_EQ(must(read_file(repair.report_path)), json::pretty(repair));

    // Nothing is missing any more, so no folder is created and one file is counted instead of
    // three.
    must(repair_platform_installation());
    EXPECT_THAT(must(read_file(installation_log_path(root))),
        EndsWith("repair completed: SUCCESS. Created 0 folder(s), restored 1 file(s), 0 warning(s), 0 failure(s).\n"));
}

TEST_F(Installation, RepairKeepsTheRecordThatItReplaces)
{
    put_file(record_file, "garbage");
    const auto repair = must(repair_platform_installation()).repair;

    EXPECT_EQ(repair.status, "SUCCESS");
    EXPECT_THAT(repair.warnings, ElementsAre("The Platform registry was missing or invalid and was rebuilt."));
    const auto aside = must(list_folder(root / "Registry")).at(0);
    EXPECT_THAT(aside.filename().string(), MatchesRegex("platform\\.invalid-unix-[0-9]+\\.json"));
    // The unreadable content is moved, not deleted.
    EXPECT_EQ(must(read_file(aside)), "garbage");
}

TEST_F(Installation, ContinueAndRepairEachReplaceARecordThatTheStatusRefuses)
{
    const std::pair<const char*, std::function<bool()>> cures[] = {
        {"initialize", [] { return initialize_programdata().ready; }},
        {"repair", [] { return must(repair_platform_installation()).repair.status == "SUCCESS"; }},
    };
    // Two records are readable but have one flag unset, and the third is no JSON. Each must be
    // refused by the status and replaced by either cure.
    for (const auto* record : {R"({"initialized":true,"platformPrepared":false})",
             R"({"initialized":true,"welcomeCompleted":false})", "garbage"}) {
        for (const auto& [name, cure] : cures) {
            const auto where = fmt::format("{} on {}", name, record);
            // Starts each combination from nothing; a file set aside in an earlier one would
            // otherwise be found below.
            must(remove_tree(root));
            initialize_programdata();
            put_file(record_file, record);
            ASSERT_FALSE(get_programdata_status().ready) << where;

            EXPECT_TRUE(cure()) << where;
            EXPECT_TRUE(get_programdata_status().ready) << where;
            const auto kept = must(list_folder(root / "Registry"));
            // Whatever lies in the folder beside the record itself must be the file set aside.
            const auto aside = std::ranges::find_if(kept, [&](const Path& file) { return file != record_file; });
            // Reports the failure and moves on, as the end iterator must not be dereferenced and
            // the other combinations should still run.
            if (aside == kept.end()) {
                ADD_FAILURE() << where << ": nothing was set aside";
                continue;
            }
            EXPECT_THAT(aside->filename().string(), MatchesRegex("platform\\.invalid-unix-[0-9]+\\.json")) << where;
            EXPECT_EQ(must(read_file(*aside)), record) << where;
        }
    }
}

TEST_F(Installation, ContinueDoesNotAnswerReadyOverARecordThatItCouldNotMove)
{
    initialize_programdata();
    put_file(record_file, "garbage");
    // The name for the file set aside contains the current second. Folders take the names of the
    // next 600 seconds, for instance 1000 to 1599 when now is 1000, so the move fails whenever it
    // happens within ten minutes.
    for (uint64_t now = unix_time_secs(), second = now; second < now + 600; ++second)
        must(make_folders(root / "Registry" / fmt::format("platform.invalid-unix-{}.json", second)));

    const auto status = initialize_programdata();
    EXPECT_FALSE(status.ready);
    EXPECT_THAT(status.error.value_or(""), StartsWith("Cannot move the invalid Platform registry aside: "));
    // A record that cannot be moved must not be overwritten either.
    EXPECT_EQ(must(read_file(record_file)), "garbage");
}

TEST_F(Installation, RepairClaimsNothingThatItCouldNotDo)
{
    // A file where a folder belongs is the first of two obstacles; the blocked names below are the
    // second.
    put_file(root / "Backups", "");
    put_file(record_file, "garbage");
    for (uint64_t now = unix_time_secs(), second = now; second < now + 600; ++second)
        must(make_folders(root / "Registry" / fmt::format("platform.invalid-unix-{}.json", second)));

    const auto [installation, repair] = must(repair_platform_installation());
    EXPECT_EQ(repair.status, "FAILED");
    EXPECT_EQ(installation.verification_status, "repair_failed");
    // Both failures are listed, so the first did not stop the repair from going on.
    EXPECT_THAT(repair.failures,
        ElementsAre(
            StartsWith("Cannot restore " + path_text(root / "Backups")), StartsWith("Cannot move the invalid")));
    // The warning that the registry was rebuilt would be untrue here, so it must be missing.
    EXPECT_THAT(repair.warnings, IsEmpty());
    // The record is absent from the list, while the two files that nothing blocked are still
    // restored.
    EXPECT_THAT(repair.restored_files, ElementsAre(release_info_path(root), report_file));
}

} // namespace
} // namespace velmora
