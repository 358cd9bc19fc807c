/*
 * Checks how the update status is derived from the record on disk, and when that record is
 * created, corrected, discarded or refused. The record tests arrange files in the sandbox's
 * folders, ask for a status, a refresh or a channel change, and then compare the answer, the
 * stored record or the installation log. Both sides matter, because a status request may rewrite
 * the record as well as read it. The first two tests touch no files and pin the rules for ordering
 * versions and for accepting signature metadata.
 */
#include "update/authority.h"

#include "common/text.h"
#include "update/channel.h"
#include "update/signature.h"
#include "update/version_order.h"
#include "update_fixture.h"
#include "workspace/installation_manifest.h"

namespace velmora {
namespace {

constexpr auto BAD_CHANNEL = "Platform update channel must be Stable, Beta, or Developer.";

TEST(VersionOrder, ComparesAnyTextPieceByPiece)
{
    // A piece that is missing, empty or not a plain number counts as 0: 25beta sorts below 24, v2
    // below 2, and 2..1 equals 2.0.1. A plus sign begins a further piece, so 2.7.24+1 is the
    // greater. 18446744073709551616 is 2^64, one more than 64 bits hold, and it too counts as 0
    // rather than failing.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"2.10.0", "2.9.9", 1},
        {"2.7.3", "2.7.24", -1},
        {" 2.7.24.0\n", "2.7.24", 0},
        {"2.7.24-rc1", "2.7.24", 0},
        {"2.7.24+1", "2.7.24", 1},
        {"2.7.25beta", "2.7.24", -1},
        {"v2.8", "2.7.24", -1},
        {"2..1", "2.0.1", 0},
        {"18446744073709551616", "", 0},
    };
    for (const auto& [a, b, order] : cases) {
        EXPECT_EQ(compare_platform_versions(a, b), order) << a;
        // Swapping the arguments must flip the sign; equal versions stay at 0.
        EXPECT_EQ(compare_platform_versions(b, a), -order) << a;
    }
}

TEST(SignatureMetadata, NeedsAKeyIdAndSixtyFourPlausibleCharacters)
{
    const std::string digits(63, 'a');
    EXPECT_TRUE(update_signature_metadata_valid(" " + digits + "+/-_=\n", "key"));
    EXPECT_TRUE(update_signature_metadata_valid(digits + "0", "key"));
    // This text has 64 characters only until the blank is trimmed, which leaves 63. In the next
    // line the blank lies inside, where trimming cannot remove it.
    EXPECT_FALSE(update_signature_metadata_valid(digits + " ", "key"));
    EXPECT_FALSE(update_signature_metadata_valid(digits + " 0", "key"));
    EXPECT_FALSE(update_signature_metadata_valid(digits + "0", " "));
}

class Authority : public Sandbox {
protected:
    static void store_discovery(std::string_view state)
    {
        // The first status request creates the record, so it has to come before the edit. The
        // discovery fields set below are the evidence for release 3.0.0;
        // ForgetsAReleaseWithoutEvidence spoils them one at a time.
        update_status();
        edit_record([&](UpdateRecord& record) {
            record.state = state;
            record.current_version = "1.0.0";
            record.latest_version = record.discovery_parsed_latest_version = "3.0.0";
            record.installer_filename = "setup.exe";
            record.last_error = "Earlier trouble.";
            record.discovery_response_received = true;
            record.discovery_http_status = 200;
            record.discovery_authority_source = CATALOG_AUTHORITY;
        });
    }
};

TEST_F(Authority, IsCreatedOnceOnTheInstallationsChannel)
{
    auto installation = must(get_commercial_installation_manifest());
    installation.installation_channel = " BETA ";
    put_file(installation_manifest_path(programdata_root()), json::pretty(installation));

    // Asked twice so that the log can show that the second request found the record and did not
    // create it again.
    update_status();
    const auto status = update_status();
    EXPECT_EQ(status.channel, "Beta");
    EXPECT_EQ(status.state, "not_checked");
    EXPECT_EQ(status.state_label, "Platform Is Up to Date");
    EXPECT_EQ(status.latest_version, PLATFORM_VERSION);
    EXPECT_EQ(status.discovery_authority_source, "Not Checked");
    EXPECT_FALSE(status.update_available);
    EXPECT_THAT(split_lines(installation_log()), testing::Contains(EndsWith("Update Authority initialized.")).Times(1));
}

TEST_F(Authority, KeepsAnUpdateThatIsUnderWayAndDerivesEveryOtherState)
{
    // Columns are the stored state, the derived state and its label. States are matched exactly:
    // "Ready" with a capital is unknown, so the state is worked out afresh from the versions, and
    // 3.0.0 is newer.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // No download runs in this process: one that ended without recording it left this behind.
        {"downloading", "update_available", "Update Available"},
        {"ready", "ready", "Ready to Install"},
        {"installing", "installing", "Installing"},
        {"restart_required", "restart_required", "Restart Required"},
        {"error", "update_available", "Update Available"},
        {"Ready", "update_available", "Update Available"},
    };
    for (const auto& [stored, state, label] : cases) {
        store_discovery(stored);
        const auto status = update_status();
        EXPECT_EQ(status.state, state);
        EXPECT_EQ(status.state_label, label);
        EXPECT_EQ(status.last_error, "Earlier trouble.");
        // The request also corrects the file, in which store_discovery had put 1.0.0.
        EXPECT_EQ(stored_record().current_version, PLATFORM_VERSION);
        EXPECT_TRUE(status.update_available);
    }
}

TEST_F(Authority, ForgetsAReleaseWithoutEvidence)
{
    // Each change alone must be enough to drop the release. 199 and 300 lie just outside the range
    // of successful HTTP statuses, and the lower-case source shows that the authority's name is
    // compared exactly.
    const std::function<void(UpdateRecord&)> flaws[] = {
        [](auto& record) { record.discovery_response_received = false; },
        [](auto& record) { record.discovery_http_status = 199; },
        [](auto& record) { record.discovery_http_status = 300; },
        [](auto& record) { record.discovery_authority_source = ascii_lower(CATALOG_AUTHORITY); },
        [](auto& record) { record.discovery_parsed_latest_version = " "; },
    };
    for (const auto& flaw : flaws) {
        store_discovery("update_available");
        edit_record(flaw);
        const auto status = update_status();
        EXPECT_EQ(status.state, "not_checked");
        EXPECT_EQ(status.latest_version, PLATFORM_VERSION);
        EXPECT_EQ(status.installer_filename, "");
    }
}

TEST_F(Authority, LeavesADamagedRecordAsItIs)
{
    update_status();
    edit_record([](auto& record) { record.channel = "nightly"; });
    const std::pair<std::string, const char*> cases[] = {
        {must(read_file(platform_update_manifest_path())), BAD_CHANNEL},
        {"{}", "Invalid Platform update authority manifest: missing field"},
        {"\xff", "Cannot read Platform update authority manifest: "},
    };
    for (const auto& [content, error] : cases) {
        put_file(platform_update_manifest_path(), content);
        EXPECT_THAT(error_of(get_platform_update_authority_status()), StartsWith(error));
        // A record that cannot be used must not be replaced by a fresh one, or its content would
        // be lost.
        EXPECT_EQ(must(read_file(platform_update_manifest_path())), content);
    }

    must(remove_if_present(platform_update_manifest_path()));
    // A folder in the record's place makes creation fail, where the cases above fail on reading.
    must(make_folders(platform_update_manifest_path()));
    EXPECT_THAT(error_of(get_platform_update_authority_status()),
        StartsWith("Cannot create Platform update authority manifest: "));
}

TEST_F(Authority, StoresOnlyAKnownChannel)
{
    const auto status = must(set_platform_update_channel({" DEVELOPMENT "}));
    EXPECT_EQ(status.source, "Local Foundation");
    EXPECT_THAT(installation_log(), HasSubstr("M2 Platform update channel changed to Developer.\n"));

    EXPECT_EQ(error_of(set_platform_update_channel({"nightly"})), BAD_CHANNEL);
    EXPECT_EQ(stored_record().channel, "Developer");
}

TEST_F(Authority, RefreshEndsAStoredStateThatNothingStandsBehind)
{
    // With no record yet, a refresh answers "up_to_date", where a plain status request answers
    // "not_checked".
    EXPECT_EQ(must(refresh_platform_update_authority()).state, "up_to_date");
    store_discovery("downloading");
    must(refresh_platform_update_authority());
    EXPECT_EQ(stored_record().state, "update_available");
}

} // namespace
} // namespace velmora
