#include "archive/zip_reader.h"
#include "cloud/account.h"
#include "cloud/session.h"
#include "common/build_settings.h"
#include "common/clock.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "diagnostics/diagnostic_export.h"
#include "diagnostics/download_failure.h"
#include "diagnostics/report_document.h"
#include "diagnostics_fixture.h"
#include "install/download.h"
#include "os/folders.h"
#include "os/process.h"
#include "runtime/sessions.h"
#include "support/headless_app.h"
#include "update/discover.h"
#include "update/paths.h"

#include <sys/stat.h>

namespace velmora {
namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::Optional;
using Export = Diagnostics;

// Another program reads the ZIP, as Support's would.
std::string unzip(os::CommandLine arguments)
{
    arguments.insert(arguments.begin(), "unzip");
    const auto output = must(os::run_and_capture(arguments));
    EXPECT_TRUE(output.succeeded);
    return output.standard_output;
}

std::string exported_text(std::string_view audience = "client")
{
    return unzip(
        {"-p", must(run_protected_pipeline_diagnostics(audience)).downloads_zip_path, "diagnostic-report.json"});
}

json::Value exported(std::string_view audience = "client")
{
    return must(json::parse(exported_text(audience)));
}

TEST_F(Export, WritesTheReportAndAReadmeToDownloads)
{
    const auto report = must(run_protected_pipeline_diagnostics(" Admin "));
    const auto seconds = replace_all(report.generated_at, "unix:", "");
    const auto zip = report.downloads_zip_path;

    EXPECT_EQ(report.report_id, "QZDIAG-2724-ADMIN-" + seconds);
    EXPECT_EQ(zip, downloads / ("DalvoryDiagnostics_v2.7.24_M4.6.1.1_Admin_unix-" + seconds + ".zip"));
    EXPECT_THAT(must(list_folder(downloads)), ElementsAre(zip));
    EXPECT_THAT(split_lines(unzip({"-ZT", "--h-t", zip})),
        ElementsAre(ContainsRegex("^-rw------- .* def. 19800101.000000 diagnostic-report.json$"),
            ContainsRegex("^-rw------- .* def. 19800101.000000 README.txt$")));

    const auto readme = unzip({"-p", zip, "README.txt"});
    EXPECT_THAT(
        readme, HasSubstr("\r\nReport ID: " + report.report_id + "\r\nAudience: administrator\r\nStatus: PASSED\r\n"));
    EXPECT_THAT(readme, EndsWith("\r\nAutomatic upload is not enabled in v2.7.24.\r\n"));

    const auto document = must(json::parse(unzip({"-p", zip, "diagnostic-report.json"})));
    EXPECT_EQ(document.members().size(), 23);
    EXPECT_EQ(document["reportId"], report.report_id);
    EXPECT_EQ(document["checks"], json::to_value(report.checks));
    EXPECT_EQ(document["installationAuthority"].members().size(), 11);
    EXPECT_THAT(must(read_file(logs / "installation.log")),
        EndsWith(
            "for administrator: PASSED. Report ID: " + report.report_id + ". Windows Downloads export: " + zip + "\n"));
}

TEST_F(Export, OnlyTheAdministratorGetsTheAddressAndTheLocalPaths)
{
    const auto personal = [](const json::Value& document) {
        return json::Array{document["authentication"]["email"], document["platform"]["programDataPath"],
            document["platform"]["currentExecutable"], document["products"][0]["installPath"]};
    };
    EXPECT_EQ(personal(exported("client")), (json::Array{"", "[LOCAL PLATFORM DATA]", nullptr, ""}));
    EXPECT_EQ(personal(exported("admin")),
        (json::Array{"ada@example.test", root.string(), must(os::current_executable()).string(),
            installed_product("zenlo").install_path}));
}

TEST_F(Export, ReportsTheStateOfTheComputer)
{
    const RuntimeSession session{.session_id = "run-1", .product_id = "zenlo", .heartbeat_count = 4};
    add_runtime_session(session);
    auto document = exported();
    EXPECT_EQ(json::compact(document["authentication"]),
        R"({"authenticated":true,"email":"","rememberMe":false,"userId":7,"username":"ada"})");
    EXPECT_EQ(document["runtime"]["activeSessions"][0], json::to_value(session));
    EXPECT_EQ(document["products"][0]["release"], "r3");
    EXPECT_EQ(document["latestIntegrity"]["accepted"], true);

    set_cloud_auth_state(std::nullopt);
    put_file(root / "Platform/installation.json", "damaged");
    document = exported();
    EXPECT_EQ(json::compact(document["authentication"]), R"({"authenticated":false})");
    EXPECT_TRUE(document["installationAuthority"].is_null());
}

TEST_F(Export, PlantedSecretsLeaveAValidReportWithoutThem)
{
    put_file(logs / "installation.log",
        "[unix:1] password=LEAK1 kept-1\n[unix:2] Authorization: Bearer LEAK2\n[unix:3] private_key: \"LEAK 3\" "
        "kept-2\n");
    put_file(logs / "protected-runtime-audit.jsonl",
        R"({"detail":"refused {\"download_token\":\"LEAK4\"}","errorCode":"QZ-AUTH kept-3","secret":"LEAK5"})"
        "\n"
        R"({"detail":"Authorization failed","event":"kept-4"})"
        "\n");
    put_file(logs / "installed-runtime-integrity-latest.json",
        R"({"errors":["session_token=LEAK6"],"nested":[{"contentKey":["LEAK7"],"kept-5":1}]})");
    put_file(logs / "package-download-integrity-latest.json", R"({"accessToken":"LEAK8","size":12})");

    const auto text = exported_text("admin");
    for (const auto* secret : {"LEAK", "the-session-credential", "the-session-id", "Lovelace"})
        EXPECT_THAT(text, Not(HasSubstr(secret)));
    for (const auto* harmless : {"kept-1", "kept-2", "kept-3", "kept-4", "kept-5"})
        EXPECT_THAT(text, HasSubstr(harmless));
    const auto document = must(json::parse(text));
    EXPECT_EQ(json::compact(document["latestPackageDownloadIntegrity"]), R"({"accessToken":"[REDACTED]","size":12})");
    EXPECT_EQ(document["checks"][5]["reason"], R"(session_token="[REDACTED]")");
}

// libcurl names a proxy as it was given, cut short when it is long, and the page records a failed download in the
// words that it was told.
TEST_F(Export, HoldsNoWordOfAProxyPassword)
{
    const auto url = fmt::format("https://{}/index.php", OFFICIAL_DOMAIN);
    const std::string proxies[] = {
        "http://ada:correct horse battery@127.0.0.1:1",
        "http://ada:correct' horse battery@" + std::string(300, 'h') + ":1",
    };
    for (const auto& proxy : proxies) {
        set_environment("https_proxy", proxy);
        HeadlessApp app;
        const auto download =
            error_of(download_secure_package(app, "job", url, "qzd_" + std::string(64, 'a'), "p.qzp", 10, "p-r1", 1));
        EXPECT_THAT(download, StartsWith("Secure package transfer failed: error sending request for url ("));
        must(record_product_download_failure("p", "p-r1", 1, "download", "QZ-NETWORK", download));
        const auto sign_in = error_of(cloud_authenticate(url, "ada", "the password", "Desk", false));
        EXPECT_THAT(sign_in, StartsWith("Cloud sign-in request failed: error sending request for url ("));
        const auto update = error_of(discover_platform_update());

        for (const auto& text : {sign_in, download, update, must(read_file(logs / "protected-runtime-audit.jsonl")),
                 must(read_file(platform_update_manifest_path())), exported_text("admin"), exported_text("client"),
                 must(read_file(logs / "installation.log"))}) {
            for (const auto* word : {"correct", "horse", "battery"})
                EXPECT_THAT(text, Not(HasSubstr(word))) << proxy;
        }
    }
}

using LogExtract = Sandbox;

TEST_F(LogExtract, NoCutLeavesAPieceOfAMaskedFolder)
{
    const auto file = home() / "installation.log";
    const LocalPathMask mask(home() / "workspace/Velmora", home());
    const auto line = "[unix:1] saved " + path_text(home() / "Downloads/a.zip") + "\n";
    const std::string masked = "[unix:1] saved ~/Downloads/a.zip\n";
    put_file(file, line + line + line);

    // The cut falls at every byte of a line.
    for (size_t limit = 1; limit <= 3 * line.size(); ++limit) {
        std::string newest;
        for (size_t count = 0; count < limit / line.size(); ++count)
            newest += masked;
        const auto summary = read_log_file_summary(file, limit, LogShape::Lines, mask);
        EXPECT_EQ(summary.at("content"), newest) << limit;
        EXPECT_EQ(summary.at("truncated"), limit < 3 * line.size()) << limit;
    }

    // A placeholder longer than its folder cannot take the extract beyond its limit, and what it pushes out of a file
    // within the limit is missing from the extract all the same.
    put_file(file, "[unix:1] /v/a\n[unix:2] /v/b\n");
    const std::string first = "[unix:1] [LOCAL PLATFORM DATA]/a\n";
    const std::string second = "[unix:2] [LOCAL PLATFORM DATA]/b\n";
    const struct {
        size_t limit;
        std::string content;
        bool truncated;
    } placeholder_cases[] = {
        {40, second, true},
        {first.size() + second.size() - 1, second, true},
        {first.size() + second.size(), first + second, false},
    };
    for (const auto& [limit, content, truncated] : placeholder_cases) {
        const auto summary = read_log_file_summary(file, limit, LogShape::Lines, LocalPathMask("/v", home()));
        EXPECT_EQ(summary.at("content"), content) << limit;
        EXPECT_EQ(summary.at("truncated"), truncated) << limit;
    }
}

TEST_F(LogExtract, TakesNoLineThatIsStillBeingWritten)
{
    const auto file = home() / "installation.log";
    const LocalPathMask mask(home() / "workspace/Velmora", home());
    const auto line = "[unix:1] saved " + path_text(home() / "Downloads/a.zip") + "\n";
    const std::string masked = "[unix:1] saved ~/Downloads/a.zip\n";
    // Its writer has come as far as the middle of the home folder's name.
    const auto half = "[unix:2] saved " + path_text(home()).substr(0, path_text(home()).size() - 1);
    put_file(file, line + line + line + half);

    const auto summary = [&](size_t limit) { return read_log_file_summary(file, limit, LogShape::Lines, mask); };
    const auto lines = [&](size_t count) {
        std::string text;
        for (size_t index = 0; index < count; ++index)
            text += masked;
        return text;
    };
    // Wherever the cut falls, the extract is whole lines and lacks the half one.
    for (size_t limit = 1; limit <= 3 * line.size() + half.size(); ++limit) {
        const auto extract = summary(limit);
        const auto content = extract.at("content").as_string().value_or("?");
        EXPECT_EQ(content, lines(content.size() / masked.size())) << limit;
        EXPECT_EQ(extract.at("truncated"), true) << limit;
    }
    EXPECT_EQ(summary(2 * line.size() + half.size()).at("content"), lines(2));
    EXPECT_EQ(summary(3 * line.size() + half.size()).at("content"), lines(3));
}

// As on most desktops: no PROGRAMDATA, so the workspace and every path in its logs lie in the home folder.
class ExportFromHome : public Diagnostics {
protected:
    ExportFromHome()
        : Diagnostics(Workspace::InDataFolder)
    {
    }

    struct Zip {
        unsigned mode;
        std::map<std::string, std::string> entries; // Each name with its text.
    };

    static Zip exported_zip(std::string_view audience)
    {
        const Path path = must(run_protected_pipeline_diagnostics(audience)).downloads_zip_path;
        auto archive = must(ZipReader::open(path));
        Zip zip{.mode = mode_of(path), .entries = {}};
        for (const auto& entry : archive.entries())
            zip.entries[entry.name] = must(archive.read(entry));
        return zip;
    }
};

TEST_F(ExportFromHome, OnlyTheAdministratorsZipNamesTheHomeFolder)
{
    // The usual mask of a desktop session, under which a file made with the default mode is readable by all.
    const auto mask = umask(022);
    const ScopeExit restore([mask] { umask(mask); });
    ASSERT_EQ(root, home() / ".local/share/Velmora");
    const auto home_path = path_text(home());
    const auto in_home = path_text(home() / "Downloads/zenlo.qzpkg");
    put_file(logs / "installation.log", "[unix:1] Package saved to " + in_home + "\n");
    put_file(logs / "protected-runtime-audit.jsonl",
        json::compact(json::Object{{"detail", "refused " + path_text(logs / "a.json")}, {"path", in_home}}) + "\n");
    put_file(logs / "installed-runtime-integrity-latest.json",
        json::compact(json::Object{{"accepted", true}, {in_home, "checked"}}));

    const auto administrator = exported_zip("admin");
    EXPECT_EQ(administrator.mode, 0600);
    EXPECT_TRUE(administrator.entries.at("diagnostic-report.json").contains("saved to " + in_home));

    // The administrator's export has left its path in the installation log by now.
    const auto client = exported_zip("client");
    EXPECT_EQ(client.mode, 0600);
    ASSERT_EQ(client.entries.size(), 2);
    for (const auto& [name, text] : client.entries)
        EXPECT_FALSE(text.contains(home_path)) << name;
    const auto document = must(json::parse(client.entries.at("diagnostic-report.json")));
    EXPECT_EQ(document["files"]["installationLog"]["path"], "[LOCAL PLATFORM DATA]/Logs/installation.log");
    EXPECT_THAT(document["files"]["installationLog"]["content"].as_string(),
        Optional(AllOf(HasSubstr("saved to ~/Downloads/zenlo.qzpkg"), HasSubstr("export: ~/Downloads/Dalvory"))));
    EXPECT_EQ(document["files"]["runtimeAudit"]["content"],
        R"({"detail":"refused [LOCAL PLATFORM DATA]/Logs/a.json","path":"~/Downloads/zenlo.qzpkg"})"
        "\n");
    EXPECT_EQ(document["latestIntegrity"], (json::Object{{"accepted", true}, {"~/Downloads/zenlo.qzpkg", "checked"}}));
    EXPECT_EQ(document["checks"][9]["id"], "audit-logs");
    EXPECT_EQ(document["checks"][9]["detail"], "[LOCAL PLATFORM DATA]/Logs");
}

TEST_F(ExportFromHome, ShowsTheNewestLinesOfALongLogWithNoPieceOfAFolder)
{
    const auto old_line = "[unix:1] Package saved to " + path_text(home() / "Downloads/zenlo.qzpkg");
    std::string log;
    while (log.size() < 300 * KIB)
        log += old_line + "\n";
    put_file(logs / "installation.log", log + "[unix:2] the newest event\n");

    const auto administrator = must(json::parse(exported_zip("admin").entries.at("diagnostic-report.json")));
    EXPECT_THAT(administrator["files"]["installationLog"]["content"].as_string(),
        Optional(EndsWith(old_line + "\n[unix:2] the newest event\n")));
    EXPECT_EQ(administrator["files"]["installationLog"]["truncated"], true);

    // Each line is whole, so each path in it is masked whole; the last is the administrator's export.
    const auto client = must(json::parse(exported_zip("client").entries.at("diagnostic-report.json")));
    const auto lines = split_lines(client["files"]["installationLog"]["content"].as_string().value_or(""));
    ASSERT_GT(lines.size(), 2);
    for (size_t index = 0; index + 2 < lines.size(); ++index)
        EXPECT_EQ(lines[index], "[unix:1] Package saved to ~/Downloads/zenlo.qzpkg") << index;
    EXPECT_EQ(lines[lines.size() - 2], "[unix:2] the newest event");
    EXPECT_THAT(lines.back(), HasSubstr("] M1 protected pipeline diagnostics completed for administrator"));
}

TEST_F(ExportFromHome, LeavesOutALogLineThatIsStillBeingWritten)
{
    const auto home_path = path_text(home());
    const auto saved = "[unix:1] Package saved to " + path_text(home() / "Downloads/zenlo.qzpkg") + "\n";
    const auto half = "[unix:2] Package saved to " + home_path.substr(0, home_path.size() - 1);
    for (const auto* log : {"installation.log", "runtime-cache-lifecycle.jsonl"})
        put_file(logs / log, saved + half);

    const auto client = exported_zip("client");
    for (const auto& [name, text] : client.entries)
        EXPECT_FALSE(text.contains(half.substr(half.find('/')))) << name;
    const auto document = must(json::parse(client.entries.at("diagnostic-report.json")));
    for (const auto* key : {"installationLog", "runtimeCacheLifecycle"}) {
        EXPECT_EQ(document["files"][key]["content"], "[unix:1] Package saved to ~/Downloads/zenlo.qzpkg\n") << key;
        EXPECT_EQ(document["files"][key]["truncated"], true) << key;
    }
}

TEST_F(Export, EachExtractHoldsTheNewestWholeLinesWithinItsLimit)
{
    const std::string document_limit(131072, 'd');
    const std::string line = std::string(99, 'l') + "\n";
    std::string lines;
    for (int count = 0; count < 2621; ++count)
        lines += line;
    put_file(logs / "protected-installation-latest.json", document_limit);
    put_file(logs / "authoritative-release-reconciliation.json", "old\n" + document_limit);
    put_file(logs / "runtime-cache-lifecycle.jsonl", std::string(99, 'o') + "\n" + lines);
    put_file(logs / "shortcut-authority.jsonl", std::string(262145, 's'));
    must(make_folders(logs / "protected-runtime-audit.jsonl"));

    const auto document = exported();
    const auto holds = [&](const char* key, const std::string& content, bool truncated) {
        return document["files"][key]["content"] == content && document["files"][key]["truncated"] == truncated;
    };
    EXPECT_TRUE(holds("protectedInstallation", document_limit, false));
    EXPECT_TRUE(holds("releaseReconciliation", document_limit, true));
    EXPECT_TRUE(holds("runtimeCacheLifecycle", lines, true));
    EXPECT_TRUE(holds("shortcutAuthority", "", true));
    EXPECT_TRUE(document["latestProtectedInstallation"] == document["files"]["protectedInstallation"]);
    EXPECT_EQ(document["files"]["runtimeAudit"],
        (json::Object{{"path", "[LOCAL PLATFORM DATA]/Logs/protected-runtime-audit.jsonl"}, {"present", false}}));
}

TEST_F(Export, TakesNothingThatALinkInTheLogsLeadsTo)
{
    const auto key = home() / ".ssh/id_ed25519";
    const std::string key_content = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjE\n-----END\n";
    put_file(key, key_content);
    put_file(home() / "elsewhere.json", R"({"elsewhere": true})");
    for (const auto* log : {"installation.log", "runtime-cache-lifecycle.jsonl"}) {
        must(remove_if_present(logs / log));
        std::filesystem::create_symlink(key, logs / log);
    }
    for (const auto* document : {"installed-runtime-integrity-latest.json", "protected-installation-latest.json"}) {
        must(remove_if_present(logs / document));
        std::filesystem::create_symlink(home() / "elsewhere.json", logs / document);
    }

    for (const auto* audience : {"admin", "client"}) {
        const auto text = exported_text(audience);
        EXPECT_THAT(text, AllOf(Not(HasSubstr("b3BlbnNzaC1rZXktdjE")), Not(HasSubstr("elsewhere")))) << audience;
        const auto document = must(json::parse(text));
        EXPECT_EQ(document["files"]["installationLog"]["present"], false);
        EXPECT_TRUE(document["latestIntegrity"].is_null());
    }
    EXPECT_EQ(must(read_file(key)), key_content);
}

TEST_F(Export, NeverReplacesAnEarlierExport)
{
    const auto now = unix_time_secs();
    for (auto second = now; second < now + 600; ++second) {
        const auto stem = fmt::format("DalvoryDiagnostics_v2.7.24_M4.6.1.1_Client_unix-{}", second);
        put_file(downloads / (stem + ".zip"), "earlier");
        must(make_folders(downloads / (stem + " (1).zip")));
    }
    EXPECT_THAT(must(run_protected_pipeline_diagnostics("")).downloads_zip_path, EndsWith(" (2).zip"));
}

TEST_F(Export, FailsWithoutADownloadsFolder)
{
    put_file(downloads, "");
    EXPECT_THAT(
        error_of(run_protected_pipeline_diagnostics("")), StartsWith("Cannot prepare the Windows Downloads folder: "));
    EXPECT_THAT(must(read_file(logs / "installation.log")), Not(HasSubstr("diagnostics completed")));
}

} // namespace
} // namespace velmora
