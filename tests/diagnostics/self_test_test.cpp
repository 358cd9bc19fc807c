#include "diagnostics/self_test.h"

#include "diagnostics_fixture.h"
#include "runtime/sessions.h"

namespace velmora {
namespace {

using SelfTest = Diagnostics;

TEST_F(SelfTest, PassesAndKeepsItsReport)
{
    add_runtime_session({.product_id = "zenlo"});
    const auto report = must(run_platform_qa());

    EXPECT_EQ(report.overall_status, "PASS");
    EXPECT_EQ(report.passed, 12);
    EXPECT_EQ(row_of(report.checks, "session-manager").detail, "Runtime registry available; 1 active session(s).");
    EXPECT_EQ(report.report_path, root / "Platform/qa-report.json");
    EXPECT_EQ(must(read_file(report.report_path)), json::pretty(report));
    EXPECT_THAT(must(read_file(logs / "installation.log")), EndsWith("QA completed: 12 pass, 0 warning, 0 fail.\n"));
}

TEST_F(SelfTest, RepairsNothingOnAComputerWithoutAWorkspace)
{
    must(remove_tree(root));
    const auto report = must(run_platform_qa());

    EXPECT_EQ(report.overall_status, "FAIL");
    EXPECT_EQ(std::pair(report.passed, report.failed), std::pair(4UL, 8UL));
    EXPECT_EQ(report.checks.front(),
        (DiagnosticCheck{"programdata", "Platform data structure", "FAIL", "Missing 9 required path(s).",
            "Missing 9 required path(s).", "Review the check detail and follow the related recovery guidance."}));
    EXPECT_THAT(must(list_folder(root)), ElementsAre(logs, root / "Platform"));
    EXPECT_TRUE(is_file(root / "Platform/release-info.json"));
}

TEST_F(SelfTest, EachKindOfDamageTurnsItsOwnRow)
{
    struct Case {
        const char* replaced;
        const char* by_a_file_holding;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"Temp", "", {"programdata: FAIL"}},
        {"Registry/platform.json", "[]", {"programdata: FAIL"}},
        {"Registry/platform.json", "", {"programdata: FAIL", "registry: FAIL"}},
        {"Platform/install-report.json", "{}", {"install-report: FAIL"}},
        {"ProtectedRuntime", "", {"programdata: FAIL", "protected-runtime: FAIL"}},
        {"Logs", "", {"programdata: FAIL", "logs: FAIL"}},
        {"Downloads", "", {"programdata: FAIL", "downloads: FAIL"}},
        {"Packages", "", {"programdata: FAIL", "packages: FAIL"}},
        {"Products", "", {"programdata: FAIL", "products: FAIL"}},
        {"Platform/pending-platform-update.json", "{} {}", {"update: FAIL"}},
        {"Platform/pending-platform-update.json", "{}", {}},
    };
    for (const auto& [replaced, content, rows] : cases) {
        best_effort(rename_path(root / replaced, home() / "intact"));
        put_file(root / replaced, content);
        EXPECT_EQ(not_passed(must(run_platform_qa()).checks), rows) << replaced;
        must(remove_tree(root / replaced));
        best_effort(rename_path(home() / "intact", root / replaced));
    }
}

TEST_F(SelfTest, FailsWhenItsReportCannotBeKept)
{
    must(make_folders(root / "Platform/qa-report.json"));
    EXPECT_THAT(error_of(run_platform_qa()), StartsWith("Cannot write Platform QA report: "));
    EXPECT_THAT(must(read_file(logs / "installation.log")), Not(HasSubstr("QA completed")));

    must(remove_tree(root / "Platform"));
    put_file(root / "Platform", "");
    EXPECT_THAT(error_of(run_platform_qa()), StartsWith("Cannot create Platform QA directory: "));
}

} // namespace
} // namespace velmora
