/*
 * Checks a streamed download from the request to the finished file. The bytes go into a part file
 * beside the target and are counted and hashed on the way; the commit puts them in the target's
 * place. The fixture runs these steps in order and leaves at the first error, and the tests then
 * compare the error, the folder, the progress and the cancel flag.
 */
#include "cloud/transfer.h"

#include "cloud/cloud_test.h"
#include "cloud/conventions.h"
#include "common/scope_exit.h"
#include "crypto/sha256.h"

#include <future>

namespace velmora {
namespace {

// No whole number of MiB, and well above the 1 MiB at which tests cut the answer or limit the
// file.
constexpr uint64_t SIZE = 3 * MIB + 10;
// Each step has its own short text, so the start of an error tells which step failed.
constexpr TransferTexts TEXTS{
    .no_answer = "no answer: {}",
    .refused = "HTTP {}",
    .cannot_create = "create: {}",
    .cannot_read = "read: {}",
    .cannot_write = "write: {}",
    .cannot_finalize = "finalize: {}",
    .cannot_commit = "commit: {}",
    .cancelled = "cancelled",
    .too_large = "too large",
    .oversized = "{} stated, {} accepted",
    .incomplete = "expected {}, received {}",
};

class Download : public CloudTest {
protected:
    Download() { must(make_folders(folder)); }

    // The body is one "x" repeated to SIZE bytes, so a test can work out the digest by itself.
    void serve(json::Object fault = {})
    {
        fault.insert({{"body", "x"}, {"bodySize", SIZE}});
        cloud.fault("/file", fault);
    }

    // Gives the digest.
    Result<std::string> download(uint64_t expected_size = SIZE)
    {
        // The job can be cancelled by its name for as long as this object lives, so a cancel after
        // the download finds nothing.
        const DownloadJob job("job");
        Transfer transfer(job,
            {.profile = PACKAGE_CLIENT,
                .texts = TEXTS,
                .expected_size = expected_size,
                .hash = true,
                .size_limit = GIB});
        // TRY leaves the function early, so the flag is noted on the way out. Declared after the
        // transfer, this runs before the transfer is destroyed.
        const ScopeExit note([&] { was_cancelled = transfer.was_cancelled(); });
        events.clear();
        TRY(transfer.request({must(validate_cloud_url(official("/file"))), accept_bytes()}));
        TRY(transfer.receive(target, [&](const TransferProgress& progress) {
            events.push_back(progress);
            received = progress.bytes;
        }));
        TRY(transfer.commit());
        return transfer.sha256();
    }

    const Path folder = home() / "cache";
    const Path target = folder / "file.zip";
    std::vector<TransferProgress> events;
    // Atomic because the cancel test polls it while another thread downloads. The events have no
    // such protection and are read after the download has returned.
    std::atomic<uint64_t> received;
    bool was_cancelled = false;
};

TEST_F(Download, StreamsHashesAndReports)
{
    put_file(home() / "victim", "mine");
    // Opening the part file through this link would overwrite the file it leads to.
    std::filesystem::create_symlink(home() / "victim", folder / "file.zip.part");
    serve();

    EXPECT_EQ(must(download()), sha256_hex(std::string(SIZE, 'x')));
    EXPECT_EQ(must(sha256_file_hex(target)), sha256_hex(std::string(SIZE, 'x')));
    EXPECT_THAT(must(list_folder(folder)), ElementsAre(target));
    EXPECT_EQ(must(read_file(home() / "victim")), "mine");
    EXPECT_GE(events.size(), 2);
    EXPECT_EQ(events.back().bytes, SIZE);
    EXPECT_EQ(events.back().percent(), 100.0);
    EXPECT_EQ(cancel_download_job("job"), false);
}

// An expected size of 0 means unknown. If the server announces no length either, the total and the
// percentage stay 0.
TEST_F(Download, WithoutAnExpectedSizeTheTotalIsWhatTheServerAnnounces)
{
    for (const bool unannounced : {false, true}) {
        serve({{"unannounced", unannounced}});
        must(download(0));
        EXPECT_EQ(events.back().bytes, SIZE);
        EXPECT_EQ(events.back().total, unannounced ? 0 : SIZE);
        EXPECT_EQ(events.back().percent(), unannounced ? 0.0 : 100.0);
    }
}

TEST_F(Download, AFailureLeavesTheEarlierFileAndNoPart)
{
    // A cut answer with an announced length fails while reading. Without one it seems to end
    // normally, and just the count reveals the missing byte. One byte beyond the expected size is
    // already too large, far below the general limit of 1 GiB.
    const std::pair<json::Object, std::string> cases[] = {
        {{{"hangUp", true}}, "no answer: error sending request"},
        {{{"status", 403}}, "HTTP 403"},
        {{{"truncate", MIB}}, "read: "},
        {{{"truncate", SIZE - 1}, {"unannounced", true}}, fmt::format("expected {}, received {}", SIZE, SIZE - 1)},
        {{{"overrun", 1}}, "too large"},
        {{{"overrun", "endless"}}, "too large"},
    };
    put_file(target, "earlier");
    for (const auto& [fault, expected] : cases) {
        serve(fault);
        EXPECT_THAT(error_of(download()), StartsWith(expected));
        EXPECT_FALSE(was_cancelled);
        EXPECT_THAT(must(list_folder(folder)), ElementsAre(target));
        EXPECT_EQ(must(read_file(target)), "earlier");
    }
}

TEST_F(Download, AFailingDiskLeavesNoPart)
{
    serve();
    // A filled folder at the target lets the whole download succeed and makes the final step fail.
    must(make_folders(target / "in the way"));
    EXPECT_THAT(error_of(download()), StartsWith("commit: "));

    const auto outcome = [&] {
        const FileSizeLimit small(MIB);
        return download();
    }();
    EXPECT_THAT(error_of(outcome), StartsWith("write: File too large"));
    EXPECT_THAT(must(list_folder(folder)), ElementsAre(target));
}

TEST_F(Download, ACancelEndsItAlsoWhenNothingArrives)
{
    // The first stall comes before any of the body, the second after 1000 bytes. The value true is
    // no number and so stands for 0 received bytes.
    for (const json::Value& stall : {json::Value(true), json::Value(1000)}) {
        serve({{"stall", stall}});
        auto running = std::async(std::launch::async, [&] { return download(); });
        cloud.call("waitForStall", "/file");
        EXPECT_TRUE(eventually([&] { return received == stall.as_u64().value_or(0); }));

        EXPECT_EQ(cancel_download_job("job"), true);
        EXPECT_EQ(error_of(running.get()), "cancelled");
        EXPECT_TRUE(was_cancelled);
        EXPECT_THAT(must(list_folder(folder)), IsEmpty());
        cloud.call("clearFaults");
    }
}

TEST(DownloadJobs, TheEndOfAnEarlierJobLeavesItsSuccessorCancellable)
{
    // The optional lets the earlier job end first, against the order of scopes. Its end must not
    // remove the name that the later job has taken over.
    std::optional<DownloadJob> earlier(std::in_place, "job");
    const DownloadJob later("job");
    earlier.reset();
    EXPECT_EQ(cancel_download_job("job"), true);
    EXPECT_TRUE(later.stop_token().stop_requested());
}

} // namespace
} // namespace velmora
