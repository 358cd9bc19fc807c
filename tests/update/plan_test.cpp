#include "update/plan.h"

#include "common/text.h"
#include "crypto/sha256.h"
#include "update/reconcile.h"
#include "update_fixture.h"

namespace velmora {
namespace {

class Plan : public Sandbox {
protected:
    Plan() { put_file(package, "installer"); }

    const Path package = home() / "setup.exe";
    const std::string sha256 = sha256_hex("installer");
};

TEST_F(Plan, IsWrittenOnlyForAPackageWithTheExpectedDigest)
{
    EXPECT_EQ(error_of(prepare_platform_update({home(), "3.0.0", sha256})),
        "The selected Platform update package does not exist.");
    EXPECT_EQ(error_of(prepare_platform_update({package, "3.0.0", sha256.substr(1)})),
        "The Platform update SHA-256 value is invalid.");
    EXPECT_EQ(error_of(prepare_platform_update({package, "3.0.0", sha256_hex("other")})),
        "The Platform update package failed SHA-256 verification.");
    EXPECT_FALSE(path_exists(plan_path()));

    EXPECT_TRUE(must(prepare_platform_update({package.string() + "\n", " 3.0.0 ", ascii_upper(sha256)})).update_ready);
    const auto plan = read_json(plan_path());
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
    EXPECT_FALSE(must(cancel_platform_update()).update_ready);
    EXPECT_THAT(installation_log(), HasSubstr("Pending Platform update plan cancelled.\n"));

    must(make_folders(plan_path()));
    EXPECT_THAT(error_of(cancel_platform_update()), StartsWith("Cannot remove Platform update plan: "));
}

TEST_F(Plan, IsSettledWhenItsTargetIsRunning)
{
    must(prepare_platform_update({package, std::string(PLATFORM_VERSION), sha256}));
    update_status();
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
    const auto nearly = fmt::format("{} ", PLATFORM_VERSION);
    const std::pair<std::string, std::string> cases[] = {
        {R"({"targetVersion": "3.0.0"})", "3.0.0"},
        {json::compact(json::Object{{"targetVersion", nearly}}), nearly},
        {"[]", ""},
    };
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

TEST_F(Plan, LeavesTheRecordAloneWhenAbsentOrDamaged)
{
    must(reconcile_pending_platform_update());
    put_file(plan_path(), "{");
    EXPECT_THAT(error_of(reconcile_pending_platform_update()), StartsWith("Invalid pending Platform update plan: "));
    EXPECT_FALSE(path_exists(platform_update_manifest_path()));
}

} // namespace
} // namespace velmora
