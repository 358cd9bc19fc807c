#include "cloud/session.h"
#include "common/text.h"
#include "diagnostics/diagnostic_export.h"
#include "diagnostics_fixture.h"
#include "registry/product_registry.h"
#include "runtime/launch_coordinator.h"
#include "runtime/sessions.h"

namespace velmora {
namespace {

using PipelineChecks = Diagnostics;

DiagnosticReport diagnose(std::string_view audience = "client")
{
    return must(run_protected_pipeline_diagnostics(audience));
}

DiagnosticCheck diagnosed(std::string_view id)
{
    return row_of(diagnose().checks, id);
}

TEST_F(PipelineChecks, AHealthyComputerPassesElevenRowsOrFourteenForTheAdministrator)
{
    const std::pair<const char*, size_t> cases[] = {
        {"", 11}, {"customer", 11}, {"admins", 11}, {"\u00a0ADMIN ", 14}, {"Developer", 14}, {"administrator", 14}};
    for (const auto& [audience, rows] : cases) {
        const auto report = diagnose(audience);
        EXPECT_EQ(report.audience, rows == 14 ? "administrator" : "client") << audience;
        EXPECT_EQ(report.overall_status, "PASSED");
        EXPECT_EQ(report.passed, rows);
    }
}

TEST_F(PipelineChecks, EachKindOfDamageTurnsItsOwnRow)
{
    struct Case {
        Path damaged;
        const char* file_in_its_place; // Null for nothing.
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {root / "Backups", nullptr, {"platform-structure: FAIL"}},
        {root / "Platform/installation.json", "{}", {"commercial-installation: FAIL"}},
        {root / "Platform/installation.json", nullptr, {}},
        {root / "KeyVault", nullptr, {"device-delivery-identity: WARNING"}},
        {must(product_registry_path()), nullptr, {"package-registry: FAIL"}},
        {logs / "installed-runtime-integrity-latest.json", R"({"accepted": "true"})", {"installed-integrity: FAIL"}},
        {logs, nullptr, {"platform-structure: FAIL", "installed-integrity: FAIL", "audit-logs: FAIL"}},
        {root / "Registry/platform.json", nullptr, {"platform-structure: FAIL", "registry-json: FAIL"}},
        {must(product_registry_path()).parent_path(), "", {"package-registry: FAIL", "product-registry-json: FAIL"}},
        {root / "ProtectedRuntime", nullptr, {"platform-structure: FAIL", "runtime-cache: FAIL"}},
    };
    for (const auto& [damaged, content, rows] : cases) {
        must(rename_path(damaged, home() / "intact"));
        if (content)
            put_file(damaged, content);
        EXPECT_EQ(not_passed(diagnose("admin").checks), rows) << damaged;
        must(remove_tree(damaged));
        must(rename_path(home() / "intact", damaged));
    }
}

TEST_F(PipelineChecks, NoSessionFailsAClientButOnlyWarnsTheAdministrator)
{
    for (const auto& session : {std::optional<CloudAuthState>(), std::optional(CloudAuthState{.username = "ada"})}) {
        set_cloud_auth_state(session);
        const auto client = diagnose();
        const auto administrator = diagnose("admin");
        EXPECT_THAT(not_passed(client.checks), ElementsAre("cloud-session: FAIL"));
        EXPECT_EQ(std::pair(client.overall_status, client.failed), std::pair(std::string("FAILED"), 1UL));
        EXPECT_THAT(not_passed(administrator.checks), ElementsAre("cloud-session: WARNING"));
        EXPECT_EQ(administrator.overall_status, "PASSED_WITH_WARNINGS");
    }
}

TEST_F(PipelineChecks, AMissingRuntimeRootIsNotCalledAvailable)
{
    must(remove_tree(root / "ProtectedRuntime"));
    EXPECT_EQ(diagnosed("runtime-cache").detail, "The protected runtime root does not exist.");
}

TEST_F(PipelineChecks, TheVaultIsOnlyLookedAt)
{
    const auto vault = root / "KeyVault/platform-recipient-private-key.qzk";
    const auto row_with = [&](const std::string& content) {
        put_file(vault, content);
        const auto row = diagnosed("device-delivery-identity");
        EXPECT_EQ(must(read_file(vault)), content);
        return row.status + " " + row.detail;
    };
    EXPECT_EQ(row_with("QZKV1" + std::string(32, 'k')),
        "PASS QZKV1 / pending automatic migration; public identity record present: true.");
    EXPECT_EQ(row_with("QZKV"), "WARNING No valid Device Delivery Identity vault record is present yet.");
    must(remove_tree(root / "KeyVault/device-delivery-public-identity.json"));
    EXPECT_EQ(row_with("QZKV2"), "WARNING QZKV2 / Windows DPAPI; public identity record present: false.");
}

TEST_F(PipelineChecks, TheIntegrityRowSaysWhatTheVerifierFound)
{
    const auto file = logs / "installed-runtime-integrity-latest.json";
    const std::pair<const char*, const char*> cases[] = {
        {R"({"accepted": false, "errors": ["Digest differs.", 7, "No receipt."]})", "Digest differs. No receipt."},
        {R"({"errors": [" "]})", "The latest integrity snapshot is not accepted."},
        {"{", "The latest integrity snapshot is not accepted."},
    };
    for (const auto& [content, reason] : cases) {
        put_file(file, content);
        EXPECT_EQ(diagnosed("installed-integrity").reason, reason);
    }
    must(remove_tree(file));
    EXPECT_EQ(diagnosed("installed-integrity").detail, "No installed-runtime integrity snapshot is available yet.");
}

TEST_F(PipelineChecks, CountsProductsSessionsAndLaunches)
{
    auto first_generation = installed_product("notes");
    first_generation.package_type = "PROTECTED-QZP1";
    auto removed = installed_product("chart");
    must(remove_tree(*removed.install_path));
    auto plain = installed_product("plain");
    plain.package_type = "protected-qzp3";
    register_products({installed_product("zenlo"), first_generation, removed, plain});
    add_runtime_session({.product_id = "zenlo"});
    must(try_begin_launch("notes"));
    must(try_begin_launch("chart"));

    const auto checks = diagnose().checks;
    EXPECT_EQ(row_of(checks, "package-registry").detail, "3 protected record(s); 2 installed.");
    EXPECT_EQ(row_of(checks, "runtime-sessions").detail, "1 active runtime session(s).");
    EXPECT_EQ(row_of(checks, "launch-coordinator").detail, "2 launch operation(s) currently coordinated.");
}

TEST_F(PipelineChecks, ACopyThatIsNotInstalledWarnsAndLogsThreeRefusals)
{
    set_environment("ProgramFiles", home());
    EXPECT_THAT(not_passed(diagnose().checks), ElementsAre("shortcut-authority: WARNING"));
    EXPECT_EQ(split_lines(must(read_file(logs / "shortcut-authority.jsonl"))).size(), 3);
}

} // namespace
} // namespace velmora
