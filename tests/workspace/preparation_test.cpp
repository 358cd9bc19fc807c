#include "workspace/preparation.h"

#include "storage/folders.h"
#include "storage/logs.h"
#include "support/child_process.h"
#include "support/sandbox.h"
#include "workspace/paths.h"

#include <sys/stat.h>

namespace velmora {
namespace {

class Preparation : public Sandbox {
protected:
    std::string log() const { return must(read_file(installation_log_path(root))); }

    const Path root = programdata_root();
};

TEST_F(Preparation, CreatesTheWorkspaceOnceAndThenOnlyWhatIsMissing)
{
    const auto before = get_programdata_status();
    EXPECT_FALSE(before.ready);
    EXPECT_EQ(before.error, std::nullopt);
    EXPECT_EQ(before.missing_directories.size(), 10);
    EXPECT_FALSE(path_exists(root));

    const auto first = initialize_programdata();
    EXPECT_TRUE(first.ready && first.writable);
    EXPECT_EQ(first.created_directories.at(0), root);
    EXPECT_THAT(log(), EndsWith("Created 11 path(s); all required directories are ready.\n"));
    EXPECT_THAT(must(list_folder(root / "Temp")), IsEmpty());
    EXPECT_TRUE(get_programdata_status().ready);

    put_file(preparation_record_path(root), R"({"initialized":true})");
    EXPECT_EQ(initialize_programdata().existing_directories.size(), 11);
    EXPECT_THAT(log(), EndsWith("ProgramData validation complete. Directory structure is ready.\n"));
    EXPECT_EQ(must(read_file(preparation_record_path(root))), R"({"initialized":true})");

    must(remove_tree(root / "Backups"));
    EXPECT_THAT(get_programdata_status().missing_directories, ElementsAre(root / "Backups"));
    EXPECT_THAT(initialize_programdata().created_directories, ElementsAre(root / "Backups"));
}

TEST_F(Preparation, AFileInAFoldersPlaceIsAFailure)
{
    put_file(root / "Temp", "");
    const auto status = initialize_programdata();

    EXPECT_FALSE(status.ready || status.writable);
    EXPECT_THAT(
        status.error.value(), StartsWith("Cannot create ProgramData directory " + path_text(root / "Temp") + ": "));
    EXPECT_EQ(status.created_directories.size(), 6);
    EXPECT_EQ(status.missing_directories.size(), 4);
    EXPECT_THAT(log(), EndsWith("ProgramData initialization failed: " + *status.error + "\n"));
}

TEST_F(Preparation, AWorkspaceThatTakesNoWriteIsNotReady)
{
    must(make_folders(root / "Temp/.write-test"));
    const auto status = initialize_programdata();
    EXPECT_FALSE(status.ready);
    EXPECT_THAT(status.error.value(), StartsWith("ProgramData is not writable: "));
}

TEST_F(Preparation, TheWriteProbeReachesNoFileOutsideTheWorkspace)
{
    const auto probe = root / "Temp/.write-test";
    const std::function<void()> obstacles[] = {
        [&] { std::filesystem::create_symlink(home() / ".profile", probe); },
        [&] { ASSERT_EQ(mkfifo(probe.c_str(), 0600), 0); },
    };
    for (const auto& put_in_place : obstacles) {
        put_file(home() / ".profile", "mine");
        must(make_folders(probe.parent_path()));
        put_in_place();

        ForkedWork preparation([] { EXPECT_TRUE(initialize_programdata().ready); });
        EXPECT_TRUE(preparation.succeeds_within(std::chrono::seconds(10)));
        EXPECT_EQ(must(read_file(home() / ".profile")), "mine");
        EXPECT_THAT(must(list_folder(probe.parent_path())), IsEmpty());
    }
}

TEST_F(Preparation, TheStatusJudgesTheRecord)
{
    initialize_programdata();
    for (const auto& [record, ready] : std::initializer_list<std::pair<const char*, bool>>{
             {R"({"initialized":true,"platformPrepared":0,"welcomeCompleted":null})", true},
             {R"({"initialized":true,"platformPrepared":false})", false},
             {R"({"initialized":true,"welcomeCompleted":false})", false},
             {R"({"initialized":"true"})", false},
             {"[true]", false},
             {"", false},
         }) {
        put_file(preparation_record_path(root), record);
        const auto status = get_programdata_status();
        EXPECT_EQ(status.ready, ready) << record;
        EXPECT_EQ(status.error.value_or(""), ready ? "" : "Platform preparation record is missing or invalid.");
    }
}

TEST_F(Preparation, PathKindsNameOnlyTheOpenFolders)
{
    EXPECT_EQ(must(get_programdata_path(std::nullopt)), root);
    EXPECT_EQ(must(get_programdata_path("ROOT")), root);
    EXPECT_EQ(must(get_programdata_path("pLatform")), root / "Platform");
    EXPECT_EQ(error_of(get_programdata_path("ProtectedRuntime")), "Unknown ProgramData path kind: protectedruntime");
    EXPECT_FALSE(get_programdata_path("../logs"));
}

} // namespace
} // namespace velmora
