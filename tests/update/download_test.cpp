/*
 * Drives the download command from a discovered release to a staged installer, and through the
 * ways in which it can end early. Bytes go into a .part file beside the installer's final name,
 * and only after the size, SHA-256 and Ed25519 signature hold does the installer stand there under
 * its own name. The tests compare three accounts of each run: the stored record, the download
 * report and the staging folder. Faults in the simulated cloud, small disks and the progress
 * callback supply the trouble, often followed by a second attempt that has to succeed. The last
 * test checks signature and key ID forms directly.
 */
#include "update/download.h"

#include "common/scope_exit.h"
#include "common/text.h"
#include "crypto/sha256.h"
#include "records/download.h"
#include "update/channel.h"
#include "update/discover.h"
#include "update/signature.h"
#include "update_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <future>
#include <thread>

namespace velmora {
namespace {

using json::Object;

// Also the answer while another download runs and after one has succeeded, since the offer is then
// no longer open.
constexpr auto NOTHING_TO_DOWNLOAD = "No discovered Platform update is ready for download.";
constexpr auto BAD_SIGNATURE = "Platform update Ed25519 signature verification failed.";

// Writes no padding, so callers add "==" where a case needs it. The last two symbols select the
// standard alphabet, "+/", or the URL-safe one, "-_".
std::string to_base64(ByteView bytes, std::string_view last_two_symbols)
{
    const auto symbols =
        fmt::format("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789{}", last_two_symbols);
    std::string text;
    // Each step takes six bits out of a window of two bytes. At bit 6 the window is bytes 0 and 1
    // and the shift is 4, which leaves the last two bits of byte 0 and the first four of byte 1.
    // Past the end the window is filled with zeros, so 64 bytes, or 512 bits, give 86 symbols.
    for (size_t bit = 0; bit < bytes.size() * 8; bit += 6) {
        const unsigned next = bit / 8 + 1 < bytes.size() ? bytes[bit / 8 + 1] : 0;
        text += symbols[((bytes[bit / 8] * 256U + next) >> (10 - bit % 8)) % 64];
    }
    return text;
}

// Takes every byte that is left on the file's disk, as another program might.
void take_the_room_left(const Path& file)
{
    struct statvfs disk{};
    // The folder is asked, because the file itself need not exist yet.
    ASSERT_EQ(statvfs(file.parent_path().c_str(), &disk), 0);
    auto taken = must(File::create(file));
    // Reserves real blocks; merely setting the length could leave a hole that takes no room.
    // posix_fallocate returns its error number instead of setting errno, hence the comparison with
    // 0.
    ASSERT_EQ(posix_fallocate(fileno(taken.stream()), 0, static_cast<off_t>(disk.f_bavail * disk.f_frsize)), 0);
}

// Adds a download that runs in the background and can be held in mid-transfer. Tests that start
// one must release or cancel it before they call running.get().
class Download : public UpdateWithCloud {
protected:
    // Runs before the members are destroyed. The future from std::async waits for its thread in
    // its destructor, so a download still held by a stall has to be let go first.
    ~Download() override { cloud.call("clearFaults"); }

    // Returns when the first bytes are in the staging folder and the rest is held back.
    void start_stalled_download()
    {
        cloud.fault("installer", {{"stall", 8}});
        running = std::async(std::launch::async, [this] { return download_platform_update(app, "job"); });
        // A progress event is the sign that bytes have arrived. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(eventually([&] { return !app.events("qz-platform-update-progress").empty(); }));
    }

    static json::Value report() { return read_json(platform_download_report_path()); }
    static std::vector<Path> staged_files()
    {
        // A folder that cannot be listed counts as empty.
        return list_folder(platform_update_staging_path()).value_or(std::vector<Path>());
    }

    // Holds the outcome of start_stalled_download; get() may be called once for each start.
    std::future<Result<PlatformUpdateDownloadResult>> running;
};

TEST_F(Download, StagesAVerifiedInstallerWhereOnlyItsOwnerCanReachIt)
{
    // Three MiB, so that progress is reported more than once on the way.
    const auto published = publish_and_discover({{"fillerBytes", 3 * MIB}});
    // The leftover file and the open folder are both in the way: the download has to replace the
    // one and narrow the other to its owner.
    put_file(installer, "left by an earlier download");
    std::filesystem::permissions(installer.parent_path(), std::filesystem::perms::all);
    // The mask of a user with a group of the user's own, under which a new file is writable by the group.
    const auto mask = umask(002);
    // The mask belongs to the whole process and would otherwise carry over into later tests.
    const ScopeExit restore([mask] { umask(mask); });

    const auto result = must(download_platform_update(app, "job"));
    EXPECT_EQ(result.local_path, installer);
    EXPECT_THAT(staged_files(), ElementsAre(installer));
    EXPECT_EQ(published["sha256"], must(sha256_file_hex(installer)));
    EXPECT_EQ(mode_of(installer.parent_path()), 0700U);
    // 022 picks out the write bits of the group and of others; neither may be set.
    EXPECT_EQ(mode_of(installer) & 022U, 0U);

    const auto status = update_status();
    EXPECT_EQ(status.state, "ready");
    EXPECT_EQ(status.staged_path, installer);
    EXPECT_EQ(published["size"], status.downloaded_bytes);
    EXPECT_TRUE(status.sha256_verified && status.signature_verified);
    EXPECT_EQ(report()["status"], "VERIFIED");
    EXPECT_EQ(report()["actualSha256"], published["sha256"]);

    const auto events = app.events("qz-platform-update-progress");
    ASSERT_GE(events.size(), 2U);
    // The closing event has to state the full size on both sides and exactly 100.0, as it is what
    // tells a listener that all bytes are in.
    EXPECT_EQ(events.back(),
        fmt::format(
            R"({{"jobId":"job","downloadedBytes":{0},"totalBytes":{0},"progress":100.0}})", result.bytes_written));
    const auto headers = cloud.requests("installer").at(0)["headers"];
    EXPECT_EQ(headers["user-agent"], "VelmoraPlatform/2.7.6-M4.3");
    EXPECT_EQ(headers["x-qz-platform-update"], "public");
    EXPECT_EQ(error_of(download_platform_update(app, "again")), NOTHING_TO_DOWNLOAD);
}

TEST_F(Download, StagesNothingThatItCannotProve)
{
    const struct {
        Object release;
        Object fault;
        std::string error;
        // Whether the SHA-256 had already matched when the download failed. The digest is checked
        // before the key ID and signature, so it is true for just those failures.
        bool digest_held = false;
    } cases[] = {
        {{}, {{"corrupt", 3}}, "Platform update SHA-256 verification failed."},
        {{{"forged", true}}, {}, BAD_SIGNATURE, true},
        {{{"entry", Object{{"signingKeyId", "stranger"}}}}, {},
            "Platform update signing key ID is not trusted: stranger", true},
        // Only the user can cancel, whatever a failure calls itself.
        {{{"entry", Object{{"signingKeyId", "cancelled"}}}}, {},
            "Platform update signing key ID is not trusted: cancelled", true},
        {{}, {{"overrun", "endless"}}, "Platform update exceeded the authorized size."},
        {{}, {{"truncate", 5}, {"unannounced", true}},
            "Incomplete Platform update: expected 26 bytes, received 5 bytes."},
        {{}, {{"truncate", 5}}, "Cannot read Platform update stream: "},
        {{}, {{"refuse", 404}}, "Platform update gateway returned HTTP 404."},
        {{}, {{"hangUp", true}}, "Platform update download failed: "},
    };
    // The two truncated cases differ in what notices the loss. If the length was not announced,
    // the stream seems to end normally and only the comparison with the stated 26 bytes fails;
    // otherwise reading the stream fails by itself.
    for (const auto& [release, fault, error, digest_held] : cases) {
        SCOPED_TRACE(error);
        publish_and_discover(release);
        cloud.fault("installer", fault);

        EXPECT_THAT(error_of(download_platform_update(app, "job")), StartsWith(error));
        EXPECT_THAT(staged_files(), IsEmpty());
        const auto record = stored_record();
        EXPECT_EQ(record.state, "error");
        EXPECT_THAT(record.last_error, StartsWith(error));
        // The record claims neither check after a failure, while the report below still tells how
        // far verification got.
        EXPECT_FALSE(record.sha256_verified || record.signature_verified);
        EXPECT_EQ(report()["status"], "FAILED");
        EXPECT_EQ(report()["error"], record.last_error);
        EXPECT_EQ(report()["sha256Verified"], digest_held);
    }

    cloud.call("clearFaults");
    // The last release was sound and only its transfer failed, so the same offer can be taken up
    // again without another discovery.
    EXPECT_EQ(must(download_platform_update(app, "retry")).status.last_error, "");
}

TEST_F(Download, TakesNoMoreThanTheLimitAndRefusesAnInstallerStatedLarger)
{
    constexpr auto TOO_LARGE = "Platform update exceeded the authorized size.";
    const auto oversized = [](uint64_t stated, uint64_t limit) {
        return fmt::format(
            "The Platform update is too large to download: {} bytes stated, at most {} bytes accepted.", stated, limit);
    };
    constexpr uint64_t HUGE = uint64_t{1} << 50;
    const auto size = INSTALLER_TEXT.size();
    // A stated size of 0 means that none is known, and then the limit alone decides. A file of
    // exactly the limit is accepted, and one byte more is not. A stated size above the limit is
    // refused before any transfer, so the endless answer in the last case is never read.
    const struct {
        uint64_t stated_size;
        Object fault;
        uint64_t limit;
        std::string error;
    } cases[] = {
        {0, {{"overrun", "endless"}}, MIB, TOO_LARGE},
        {0, {}, size, "(no error)"},
        {0, {{"overrun", 1}}, size, TOO_LARGE},
        {size, {}, size, "(no error)"},
        // What the catalogue states may lower the limit, never lift it.
        {size, {}, size - 1, oversized(size, size - 1)},
        {HUGE, {{"overrun", "endless"}}, MIB, oversized(HUGE, MIB)},
    };
    // Should the limit not hold, the endless answer ends here rather than on a full disk.
    app.on_event = [](auto, const std::string& payload) {
        // Cancelling changes the error text, so a limit that did not hold would show up as a
        // failed comparison.
        if (must(json::parse<DownloadProgressEvent>(payload)).downloaded_bytes > 64 * MIB)
            must(cancel_platform_update_download("job"));
    };
    for (const auto& [stated_size, fault, limit, error] : cases) {
        SCOPED_TRACE(fmt::format("{} bytes stated, {} allowed", stated_size, limit));
        publish_and_discover({{"entry", Object{{"installerSize", stated_size}}}});
        cloud.fault("installer", fault);

        const auto outcome = download_platform_update_up_to(app, "job", limit);
        EXPECT_EQ(error_of(outcome), error);
        EXPECT_NE(stored_record().state, "downloading");
        EXPECT_EQ(report()["error"], stored_record().last_error);
        if (outcome) {
            must(remove_if_present(installer)); // So that each case begins with an empty folder.
            continue;
        }
        EXPECT_THAT(staged_files(), IsEmpty());
        EXPECT_EQ(stored_record().state, "error");
        const auto taken = report()["bytesWritten"].as_u64().value_or(0);
        // Bytes beyond the limit may be counted only where the transfer itself ran over. A refusal
        // on the stated size leaves the count at 0.
        EXPECT_EQ(taken > limit, error == TOO_LARGE) << taken << " bytes taken";
    }

    // The command's own limit is what a package may unpack to.
    publish_and_discover({{"entry", Object{{"installerSize", HUGE}}}});
    // The endless answer would push the count above 0 if the command began the transfer before
    // looking at the stated size.
    cloud.fault("installer", {{"overrun", "endless"}});
    EXPECT_EQ(error_of(download_platform_update(app, "job")), oversized(HUGE, 2 * GIB));
    EXPECT_EQ(stored_record().state, "error");
    EXPECT_THAT(staged_files(), IsEmpty());
    EXPECT_EQ(report()["bytesWritten"], 0);
}

TEST_F(Download, GoesOnPastItsTimeLimitWhileTheInstallerComesAndEndsOnceItStalls)
{
    using namespace std::chrono_literals;
    constexpr uint64_t RATE = 16 * Patience::STALL_RATE;
    // The time limit is the longer of the two, yet a transfer that keeps moving may outlast it.
    // Short values keep the stalled cases quick.
    const Patience patience{.timeout = 2s, .stall = 1500ms};
    // With stall 8 the answer begins and then stops, so reading the stream fails. With stall true
    // no answer begins, and it is the request that fails.
    const std::pair<Object, std::string> cases[] = {
        // Four seconds, twice the time limit.
        {{{"rate", RATE}}, "(no error)"},
        {{{"stall", 8}}, "Cannot read Platform update stream: operation timed out"},
        {{{"stall", true}}, "Platform update download failed: error sending request for url ("},
    };
    for (const auto& [fault, error] : cases) {
        SCOPED_TRACE(error);
        must(remove_if_present(installer));
        // The installer's own text is part of the file, so it is subtracted to give 4 * RATE bytes
        // in all.
        publish_and_discover({{"fillerBytes", 4 * RATE - INSTALLER_TEXT.size()}});
        cloud.fault("installer", fault);

        const auto outcome = download_platform_update_up_to(app, "job", GIB, patience);
        EXPECT_THAT(error_of(outcome), StartsWith(error));
        // Checked apart from the beginning, because the third message carries the address in its
        // middle.
        EXPECT_THAT(error_of(outcome), EndsWith(outcome ? "(no error)" : "operation timed out"));
        EXPECT_EQ(stored_record().state, outcome ? "ready" : "error");
        EXPECT_EQ(report()["status"], outcome ? "VERIFIED" : "FAILED");
        EXPECT_EQ(staged_files(), outcome ? std::vector{installer} : std::vector<Path>());
        cloud.call("clearFaults");
    }
}

TEST_F(Download, WritesItsReportAndLeavesDownloadingWhateverEndsIt)
{
    // The += works on a copy and extends the file name; a / would name an entry inside a folder.
    const auto part_file = Path(installer) += ".part";
    // Thrown from the progress callback, within the running download. The 0 is not a
    // std::exception and has no text, hence "unknown error". Removing the part file does not
    // disturb the transfer, since an open file can still be written once its name is gone; the
    // loss shows when the signature check opens it by name.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { throw std::bad_alloc(); }, "Platform update download failed: std::bad_alloc"},
        {[] { throw 0; }, "Platform update download failed: unknown error"},
        {[&] { must(remove_if_present(part_file)); },
            "Cannot read the staged Platform update for signature verification: No such file or directory"},
    };
    for (const auto& [trouble, error] : cases) {
        SCOPED_TRACE(error);
        publish_and_discover();
        app.on_event = [&](auto&&...) { trouble(); };

        EXPECT_THAT(error_of(download_platform_update(app, "job")), StartsWith(error));
        EXPECT_THAT(staged_files(), IsEmpty());
        EXPECT_EQ(stored_record().state, "error");
        EXPECT_EQ(report()["status"], "FAILED");
        // The report and the record have to give the same reason, whichever way the download
        // ended.
        EXPECT_EQ(report()["error"], stored_record().last_error);
    }
}

// The full disk is our own: the bytes taken so far leave no room to record why the download ended.
TEST_F(Download, EndsOnAFullDiskAndDownloadsTheSameUpdateOnceThereIsRoom)
{
    // Of 4 MiB, 3 are taken, so an installer of more than 2 MiB runs out of room on the way.
    on_small_disk(programdata_root(), 4 * MIB, [this] {
        const auto other_files = programdata_root() / "other.bin";
        put_file(other_files, std::string(3 * MIB, 'x'));
        publish_and_discover({{"fillerBytes", 2 * MIB}});

        const auto full = os_error(ENOSPC).text;
        EXPECT_THAT(error_of(download_platform_update(app, "job")), EndsWith(full));
        // This can be stored only if the part file is deleted before the failure is recorded.
        EXPECT_EQ(stored_record().state, "error");
        const auto status = update_status();
        EXPECT_NE(status.state, "downloading");
        EXPECT_THAT(
            status.last_error, AllOf(StartsWith("Cannot write Platform update staging file: "), EndsWith(full)));
        EXPECT_EQ(report()["error"], status.last_error);
        EXPECT_THAT(staged_files(), IsEmpty());

        // Gives back 3 MiB, enough for the whole installer.
        must(remove_if_present(other_files));
        const auto result = must(download_platform_update(app, "again"));
        EXPECT_EQ(result.status.state, "ready");
        EXPECT_THAT(staged_files(), ElementsAre(installer));
    });
}

// Another program fills the disk once the whole installer is in, so that the record of success has no room.
TEST_F(Download, LeavesNothingStagedWhenTheDiskFillsAfterTheInstallerAndDownloadsItOnceThereIsRoom)
{
    on_small_disk(programdata_root(), 4 * MIB, [this] {
        const auto other_files = programdata_root() / "other.bin";
        const auto held = programdata_root() / "held.bin";
        const auto saving = "Cannot save verified Platform update state: ";
        const auto full = os_error(ENOSPC).text;
        const struct {
            bool holds_the_installer; // And so leaves no room to record the failure either.
            const char* stored_state;
            const char* stored_error;
        } cases[] = {
            {false, "error", saving},
            {true, "downloading", ""},
        };
        for (const auto& [holds_the_installer, stored_state, stored_error] : cases) {
            SCOPED_TRACE(stored_state);
            publish_and_discover({{"fillerBytes", 2 * MIB}});
            app.on_event = [&](auto, const std::string& payload) {
                const auto event = must(json::parse<DownloadProgressEvent>(payload));
                // Earlier events are let pass: filling the disk sooner would make the writing of
                // the installer fail instead of the saving of its record.
                if (event.downloaded_bytes != event.total_bytes)
                    return;
                if (holds_the_installer)
                    std::filesystem::create_hard_link(Path(installer) += ".part", held);
                take_the_room_left(other_files);
            };

            // The installer had passed its checks, but without a stored record of that it must not
            // stay staged.
            EXPECT_THAT(error_of(download_platform_update(app, "job")), AllOf(StartsWith(saving), EndsWith(full)));
            EXPECT_THAT(staged_files(), IsEmpty());
            const auto record = stored_record();
            // With the link in place the failure cannot be written either, so the state from the
            // start of the download is what remains on disk.
            EXPECT_EQ(record.state, stored_state);
            EXPECT_THAT(record.last_error, StartsWith(stored_error));

            // Otherwise the second attempt would fill the disk again.
            app.on_event = nullptr;
            for (const auto& taken : {other_files, held})
                must(remove_if_present(taken));
            // No download runs, so the panel offers it again.
            EXPECT_EQ(update_status().state, "update_available");
            EXPECT_EQ(must(download_platform_update(app, "again")).status.state, "ready");
            EXPECT_THAT(staged_files(), ElementsAre(installer));
            // The disk of 4 MiB has no room for this installer and the next round's part file
            // together, each above 2 MiB.
            must(remove_if_present(installer));
        }
    });
}

TEST_F(Download, EndsAsItWouldHaveWhenItsReportCannotBeWritten)
{
    const std::tuple<Object, const char*, const char*> cases[] = {
        {{}, "(no error)", "ready"},
        {{{"refuse", 404}}, "Platform update gateway returned HTTP 404.", "error"},
    };
    // A folder in the report's place makes writing the report fail in both cases.
    must(make_folders(platform_download_report_path()));
    for (const auto& [fault, error, state] : cases) {
        SCOPED_TRACE(error);
        publish_and_discover();
        cloud.fault("installer", fault);

        EXPECT_EQ(error_of(download_platform_update(app, "job")), error);
        EXPECT_EQ(stored_record().state, state);
        // The record names the report's path even though no report could be written there.
        EXPECT_EQ(stored_record().download_report_path, platform_download_report_path());
    }
    EXPECT_TRUE(is_folder(platform_download_report_path()));
}

TEST_F(Download, RefusesAStagingFolderThatLeadsElsewhere)
{
    publish_and_discover();
    // The link can be made because discovery has not created the staging folder; a download
    // follows it only if the folder is not checked.
    std::filesystem::create_directory_symlink(home(), platform_update_staging_path());
    EXPECT_THAT(error_of(download_platform_update(app, "job")),
        StartsWith("Cannot create Platform update staging directory: "));
    EXPECT_FALSE(path_exists(home() / "setup.exe"));
}

TEST_F(Download, DistrustsAnEditedRecord)
{
    // Discovery checked these fields before storing them, but the file can change afterwards, so
    // the download has to check them again. One text spoils them all: its host is foreign, its
    // last part is "..", and it is neither a digest nor a signature.
    const std::pair<std::string UpdateRecord::*, const char*> cases[] = {
        {&UpdateRecord::installer_url, "Cloud authentication is restricted to "},
        {&UpdateRecord::installer_filename, "The package filename is invalid."},
        {&UpdateRecord::installer_sha256, "The authoritative update SHA-256 is invalid."},
        {&UpdateRecord::signature, "The authoritative update signature metadata is invalid."},
    };
    for (const auto& [member, error] : cases) {
        publish_and_discover();
        edit_record([edited = member](auto& record) { record.*edited = "https://evil.test/.."; });
        EXPECT_THAT(error_of(download_platform_update(app, "job")), StartsWith(error));
    }
    // The job ID is looked at first: the record is still spoiled from the last case, yet this is
    // the error returned.
    EXPECT_EQ(error_of(download_platform_update(app, " ")), "Platform update download job ID is required.");
    EXPECT_THAT(cloud.requests("installer"), IsEmpty());
    // A download refused before it starts writes no report.
    EXPECT_FALSE(path_exists(platform_download_report_path()));
}

TEST_F(Download, StopsWhenCancelledOnAStalledConnection)
{
    publish_and_discover();
    start_stalled_download();
    // An ID that matches no running download is answered with false, not with an error. The next
    // line shows that blanks around the right ID are trimmed.
    EXPECT_FALSE(must(cancel_platform_update_download("another")));
    EXPECT_TRUE(must(cancel_platform_update_download(" job ")));

    EXPECT_EQ(error_of(running.get()), "Platform update download cancelled by user.");
    // Cancelling is not a failure: the release goes back to being offered.
    EXPECT_EQ(stored_record().state, "update_available");
    EXPECT_EQ(report()["status"], "CANCELLED");
    EXPECT_THAT(staged_files(), IsEmpty());
    // The job is forgotten once it has ended, so the same ID no longer cancels anything.
    EXPECT_FALSE(must(cancel_platform_update_download("job")));
}

TEST_F(Download, IsNotDisturbedByDiscoveryRefreshOrASecondDownload)
{
    const auto published = publish_and_discover();
    start_stalled_download();
    // A newer release with another name and content. Should discovery store it now, the running
    // download would be verified against the wrong digest.
    publish({{"version", "4.0.0"}, {"filename", "other.exe"}, {"content", "other"}});

    EXPECT_EQ(must(discover_platform_update()).status.state, "downloading");
    EXPECT_EQ(must(refresh_platform_update_authority()).state, "downloading");
    cloud.fault(CATALOG_ROUTE, {{"refuse", 500}});
    EXPECT_FALSE(discover_platform_update());
    EXPECT_EQ(update_status().state, "downloading");
    // A failed discovery may leave its message, but not its "error" state, while a download runs.
    EXPECT_THAT(update_status().last_error, StartsWith("HTTP 500"));

    // The file now offers the release again, so only the knowledge of the running download within
    // this process can turn the second one away.
    edit_record([](auto& record) { record.state = "update_available"; });
    // A second download that got through would end at once, not wait behind the stall.
    cloud.fault("installer", {{"refuse", 500}});
    EXPECT_EQ(error_of(download_platform_update(app, "second")), NOTHING_TO_DOWNLOAD);
    must(set_platform_update_channel({"Beta"}));

    cloud.call("releaseStalls");
    must(running.get());
    const auto status = update_status();
    EXPECT_EQ(status.state, "ready");
    // Still the release that was being downloaded, not 4.0.0, while the channel chosen in the
    // meantime is kept.
    EXPECT_EQ(status.latest_version, "3.0.0");
    EXPECT_EQ(status.channel, "Beta");
    EXPECT_EQ(published["sha256"], status.installer_sha256);
}

TEST_F(Download, StartsOverAfterACrashLeftItsStateBehind)
{
    publish_and_discover();
    // The file says that a download is running, but this process has none, so the state must not
    // block a new one.
    edit_record([](auto& record) { record.state = "downloading"; });
    must(discover_platform_update());
    EXPECT_EQ(must(download_platform_update(app, "job")).status.state, "ready");
}

TEST_F(Download, IsNeitherTornNorUndoneByStatusRequests)
{
    publish();
    const auto request_status = [](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            EXPECT_EQ(error_of(get_platform_update_authority_status()), "(no error)");
            // Reads the file directly while others write it. It must parse each time, which holds
            // only if a new record replaces the old one as a whole.
            EXPECT_TRUE(json::parse<UpdateRecord>(must(read_file(platform_update_manifest_path()))));
        }
    };
    // Its destructor asks the loop to stop and joins it, so the requests go on through all the
    // rounds.
    const std::jthread requests(request_status);
    // Asks for the status from inside the download, so a request must neither wait for the
    // download to end nor take its state for a leftover.
    app.on_event = [](auto&&...) { EXPECT_EQ(update_status().state, "downloading"); };

    for (int round = 0; round < 10; ++round) {
        // From the second round on the record says "ready", and a discovery started after that
        // offers the release afresh, which the next download needs.
        must(discover_platform_update());
        must(download_platform_update(app, "job"));
        EXPECT_EQ(update_status().state, "ready");
    }
}

TEST_F(Download, ReadsEveryFormOfSignatureAndKeyId)
{
    const std::string hex(publish()["signature"].as_string().value());
    const auto bytes = must(from_hex(hex));
    const auto key_id = std::string(UPDATE_KEY_IDS.back());
    // The fingerprint is taken over the key's raw bytes. The fourth case hashes the hex text
    // instead and must not be trusted.
    const auto fingerprint = "sha256:" + sha256_hex(must(from_hex(UPDATE_PUBLIC_KEY_HEX)));

    const std::tuple<std::string, std::string, const char*> cases[] = {
        {ascii_upper(hex), ascii_upper(fingerprint), "(no error)"},
        {" " + to_base64(bytes, "+/") + "==\n", "\t" + ascii_upper(key_id) + "\u00a0", "(no error)"},
        {to_base64(bytes, "-_"), key_id, "(no error)"},
        {hex, "sha256:" + sha256_hex(UPDATE_PUBLIC_KEY_HEX), "Platform update signing key ID is not trusted: "},
        {"?", " ", "Platform update signing key ID is missing."},
        {"-" + to_base64(bytes, "-_").substr(1) + "==", key_id, "Platform update signature is not valid Base64 or hex"},
        {"g" + hex.substr(1), key_id, "Platform update Ed25519 signature must contain exactly 64 bytes."},
    };
    for (const auto& [signature, id, error] : cases)
        EXPECT_THAT(
            error_of(verify_platform_update_signature(bytes_of(INSTALLER_TEXT), signature, id)), StartsWith(error));
    // The signature and key are good, but the content lacks its first byte.
    EXPECT_EQ(
        error_of(verify_platform_update_signature(bytes_of(INSTALLER_TEXT.substr(1)), hex, key_id)), BAD_SIGNATURE);
}

} // namespace
} // namespace velmora
