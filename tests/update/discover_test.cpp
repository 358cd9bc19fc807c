/*
 * Runs update discovery against a simulated cloud, from the catalog's reply to the record left on
 * disk. The catalog tests feed JSON straight to the reader; the others publish releases or set
 * faults in the cloud, call discovery, and then look at the stored record, the status and the
 * requests received. A release has to be both newer and complete before its installer is recorded,
 * and the download command works from that record. One test holds the catalog's answer back to let
 * other changes happen in the meantime.
 */
#include "update/discover.h"

#include "update/channel.h"
#include "update/download.h"
#include "update/release_catalog.h"
#include "update_fixture.h"

#include <future>

namespace velmora {
namespace {

using json::Object;
using Discovery = UpdateWithCloud;

PlatformRelease release_in(std::string_view reply)
{
    return read_platform_release(must(json::parse(reply)));
}

TEST(ReleaseCatalog, FindsTheReleaseWhereverTheReplyKeepsIt)
{
    // The search goes from data.update to data.manifest, then update, and only then to the reply
    // itself. In the third case update wins over manifest, and its version is trimmed from " 3 "
    // to "3". A blank latestVersion gives way to version, but an update that is present and null
    // ends the search, so the "5" beside it is not used. A version must be text: the number 5
    // yields none.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"data": {"manifest": {"version": "2"}, "update": {"version": "1"}}, "update": {"version": "3"}})", "1"},
        {R"({"data": {"manifest": {"version": "2"}}, "update": {"version": "3"}})", "2"},
        {R"({"manifest": {"version": "4"}, "update": {"latest_version": " 3 "}})", "3"},
        {R"({"data": {"version": "0"}, "latestVersion": " ", "version": "5"})", "5"},
        {R"({"update": null, "version": "5"})", ""},
        {R"({"version": 5})", ""},
        {R"(["5"])", ""},
    };
    for (const auto& [reply, version] : cases)
        EXPECT_EQ(release_in(reply).version, version) << reply;
}

TEST(ReleaseCatalog, PassesOverValuesOfTheWrongForm)
{
    // Each of these sizes is unusable, so the reader goes on to the next name, bytes, whose "+7"
    // gives 7. One leading plus is accepted in text; a blank, a minus, a second plus, a fraction
    // or 2^64 is not.
    for (const char* size : {R"(" 5")", R"("-5")", R"("+")", R"("++5")", R"("18446744073709551616")", "-5", "5.0"})
        EXPECT_EQ(release_in(fmt::format(R"({{"installerSize": {}, "bytes": "+7"}})", size)).installer_size, 7U)
            << size;
    // A text is not a truth value: "no" is passed over for the next name, required, and "true"
    // below leaves the release optional.
    EXPECT_TRUE(release_in(R"({"mandatory": "no", "required": true})").mandatory);
    EXPECT_FALSE(release_in(R"({"mandatory": "true"})").mandatory);
}

TEST_F(Discovery, RecordsANewerReleaseOfTheChannel)
{
    must(set_platform_update_channel({"beta"}));
    // The file name mixes both kinds of separator and ends in a blank; only the last part,
    // Setup.EXE, may be recorded. The token is there to show that it does not reach the stored
    // reply.
    const auto published = publish({{"channel", "beta"}, {"notes", "Faster."}, {"mandatory", true},
        {"entry", Object{{"installerFilename", "..\\dir/Setup.EXE "}, {"access_token", "hunter2"}}}});
    // A release on another channel, published later, must not displace the beta one.
    publish({{"version", "2.9.0"}, {"channel", "stable"}});

    const auto result = must(discover_platform_update());
    EXPECT_EQ(result.endpoint,
        cloud.url(CATALOG_ROUTE) + fmt::format("&channel=beta&platform=windows&current_version={}", PLATFORM_VERSION));
    // The returned status has to match what a fresh request derives from the stored record.
    EXPECT_EQ(json::compact(result.status), json::compact(update_status()));

    const auto record = stored_record();
    EXPECT_EQ(record.schema_version, 3U);
    EXPECT_EQ(record.state, "update_available");
    EXPECT_EQ(record.latest_version, "3.0.0");
    EXPECT_EQ(record.installer_filename, "Setup.EXE");
    EXPECT_EQ(record.installer_size, INSTALLER_TEXT.size());
    EXPECT_EQ(published["sha256"], record.installer_sha256);
    EXPECT_TRUE(record.mandatory && record.release_notes_available && record.discovery_parsed_update_available);
    EXPECT_THAT(record.discovery_raw_response, AllOf(HasSubstr("Faster."), Not(HasSubstr("hunter2"))));
    EXPECT_THAT(installation_log(), HasSubstr("catalog discovery completed for channel Beta.\n"));

    const auto headers = cloud.requests().at(0)["headers"];
    EXPECT_EQ(headers["x-qz-release-channel"], "beta");
    EXPECT_EQ(headers["x-qz-platform-catalog"], "public");
    // Discovery is anonymous: neither credentials nor a device identity go out with the request.
    EXPECT_TRUE(headers["authorization"].is_null() && headers["x-qz-device-id"].is_null());
}

TEST_F(Discovery, OffersNothingThatIsNotNewer)
{
    // One version equal to the running one and one below it. The .txt name would be refused for a
    // newer release; here discovery succeeds, because the installer's details are not examined
    // when there is nothing to offer.
    for (const std::string_view version : {PLATFORM_VERSION, std::string_view("1.0.0")}) {
        publish_and_discover({{"version", version}, {"mandatory", true}, {"filename", "unchecked.txt"}});
        EXPECT_EQ(update_status().state, "up_to_date");
        EXPECT_EQ(update_status().latest_version, version);
        // Without an installer in the record, the download command has nothing to start from.
        EXPECT_EQ(stored_record().installer_url, "");
        EXPECT_EQ(
            error_of(download_platform_update(app, "job")), "No discovered Platform update is ready for download.");
    }
}

TEST_F(Discovery, NeverOffersTheEarlierInstallerForAReleaseThatItRefuses)
{
    // Every entry spoils a release that is otherwise complete. The blank sha256 and the null key
    // ID count as missing and are reported together. An http address on the official domain passes
    // the host check and fails on its scheme. "setup.exe/.." is reduced to its last part, "..",
    // and ".exe" has no name before its ending.
    const std::pair<Object, const char*> cases[] = {
        {{{"sha256", " "}, {"signingKeyId", nullptr}},
            "The Platform update manifest is missing required fields: sha256, signingKeyId."},
        {{{"installerUrl", "https://evil.test/setup.exe"}}, "Cloud authentication is restricted to "},
        {{{"installerUrl", fmt::format("http://{}/setup.exe", OFFICIAL_DOMAIN)}},
            "Cloud authentication requires HTTPS."},
        {{{"installerFilename", "set up.exe"}}, "The package filename contains unsupported characters."},
        {{{"installerFilename", "setup.exe/.."}}, "The package filename is invalid."},
        {{{"installerFilename", "setup.tar.gz"}}, "The Platform update installer type is not supported."},
        {{{"installerFilename", ".exe"}}, "The Platform update installer type is not supported."},
        {{{"sha256", std::string(63, 'a')}}, "The Platform update manifest SHA-256 is invalid."},
        {{{"signature", "short"}}, "The Platform update signature metadata is missing or invalid."},
        {{{"channel", "nightly"}}, "Platform update channel must be Stable, Beta, or Developer."},
    };
    for (const auto& [entry, error] : cases) {
        SCOPED_TRACE(error);
        // A good 3.0.0 is recorded first, so that there is an earlier installer which the refused
        // 4.0.0 has to clear away.
        publish_and_discover();
        publish({{"version", "4.0.0"}, {"entry", entry}});

        EXPECT_THAT(error_of(discover_platform_update()), StartsWith(error));
        EXPECT_THAT(update_status().last_error, StartsWith(error));
        EXPECT_EQ(update_status().discovery_missing_fields.size(), entry.contains("signingKeyId") ? 2U : 0U);
        const auto record = stored_record();
        // Joined into one text, the four fields are empty only if each of them is.
        EXPECT_EQ(record.installer_url + record.installer_filename + record.installer_sha256 + record.signature, "");
        EXPECT_FALSE(download_platform_update(app, "job"));
    }
    EXPECT_THAT(cloud.requests("installer"), IsEmpty());
}

TEST_F(Discovery, StoresEveryFailureUntilOneSucceeds)
{
    // The number is the HTTP status that must be stored. It stays 0 when the connection breaks,
    // even if that happens within the reply, and is kept when a whole reply arrives but cannot be
    // used. Only a real false in success counts as a rejection; the text "false" is ignored, and
    // the reply then fails for want of a version.
    const std::tuple<Object, const char*, int> cases[] = {
        {{{"hangUp", true}}, "Platform update discovery request failed: ", 0},
        {{{"truncate", 10}}, "Cannot read Platform update manifest: ", 0},
        {{{"refuse", 503}, {"message", "Back soon."}}, "HTTP 503: Back soon.", 503},
        {{{"status", 502}, {"body", "<p>secret=hunter2"}}, "HTTP 502: The update service rejected the request.", 502},
        {{{"body", "<html>Sign in to the hotel network"}}, "Platform update manifest is not valid JSON: ", 200},
        {{{"json", Object{{"success", false}}}}, "The public Platform release catalog rejected the request.", 200},
        {{{"json", Object{{"success", "false"}}}}, "The Platform update manifest did not include latestVersion.", 200},
    };
    for (const auto& [fault, error, http_status] : cases) {
        SCOPED_TRACE(error);
        cloud.fault(CATALOG_ROUTE, fault);
        EXPECT_THAT(error_of(discover_platform_update()), StartsWith(error));
        EXPECT_EQ(stored_record().state, "error");

        const auto status = update_status();
        EXPECT_THAT(status.last_error, StartsWith(error));
        EXPECT_EQ(status.discovery_http_status, http_status);
        EXPECT_THAT(status.discovery_raw_response, Not(HasSubstr("hunter2")));

        cloud.call("clearFaults");
        EXPECT_EQ(must(discover_platform_update()).status.last_error, "");
    }
}

TEST_F(Discovery, DoesNotUndoWhatHappenedWhileItWaited)
{
    publish_and_discover();
    // Waiting for the stall ensures that the request is already out when the action runs. The
    // faults are cleared before get(), which would otherwise wait for an answer that is held back.
    const auto during_discovery = [&](const auto& action) {
        cloud.fault(CATALOG_ROUTE, {{"stall", true}});
        auto discovery = std::async(std::launch::async, discover_platform_update);
        cloud.call("waitForStall", CATALOG_ROUTE);
        EXPECT_TRUE(action());
        cloud.call("clearFaults");
        must(discovery.get());
    };

    // The reply belongs to a request made under the earlier channel, and storing it must not bring
    // that channel back.
    during_discovery([] { return set_platform_update_channel({"Beta"}); });
    EXPECT_EQ(update_status().channel, "Beta");

    // The download finishes while discovery waits, so the late reply must leave the staged
    // installer marked as ready.
    during_discovery([&] { return download_platform_update(app, "job"); });
    EXPECT_EQ(update_status().state, "ready");
}

} // namespace
} // namespace velmora
