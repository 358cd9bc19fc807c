#pragma once

#include "cloud/download_jobs.h"
#include "cloud/http_client.h"
#include "common/file.h"
#include "os/files.h"

#include <functional>

namespace velmora {

// What one kind of download says for each way in which it can fail. "{}" stands for the value in the comment.
struct TransferTexts {
    std::string_view no_answer;       // cause
    std::string_view refused;         // HTTP status
    std::string_view cannot_create;   // cause
    std::string_view cannot_read;     // cause
    std::string_view cannot_write;    // cause
    std::string_view cannot_finalize; // cause
    std::string_view cannot_commit;   // cause
    std::string_view cancelled;
    std::string_view too_large;
    std::string_view oversized;  // expected size, size limit
    std::string_view incomplete; // expected size, received size
};

struct TransferPlan {
    ClientProfile profile;
    TransferTexts texts;
    uint64_t expected_size = 0;             // 0 accepts any size up to the limit.
    bool hash = false;                      // Computes sha256() on the way.
    uint64_t size_limit = 0;                // The most ever taken; a larger expected size is refused.
    os::Access access = os::Access::Shared; // Of the file received.

    // The expected size, or without one the size limit, so that no answer can go on for ever.
    uint64_t most_taken() const { return expected_size != 0 ? expected_size : size_limit; }
};

struct TransferProgress {
    uint64_t bytes = 0;
    uint64_t total = 0; // The expected size, else the announced one, else 0.

    double percent() const;
};

// Streams one answer into a file, in constant memory: request, receive, commit. Between the steps the caller makes its
// own checks. Whatever was not committed is removed with the Transfer.
class Transfer {
public:
    using ProgressHandler = std::function<void(const TransferProgress&)>;

    Transfer(const DownloadJob& job, const TransferPlan& plan);
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer();

    // Waits for the head of the answer, which must be a success. An expected size over the limit is refused first.
    Result<HttpHead> request(HttpRequest request);
    // Writes the body to "<target>.part", in a folder that exists, and reports after each chunk.
    Result<> receive(const Path& target, const ProgressHandler& on_progress);
    // Gives the file the name of the target.
    Result<> commit();
    // Removes at once what was not committed, so that the space it took is free for what comes next.
    void discard();

    // These also hold after a failure.
    const TransferProgress& progress() const { return progress_; }
    bool was_cancelled() const { return was_cancelled_; }
    const std::string& sha256() const { return sha256_; } // Empty until the whole body is in.
    const Path& part_file() const { return part_file_; }

private:
    Result<ByteView> next_chunk();
    Result<> store(File& file, ByteView chunk);
    Error connection_failure(std::string_view text, const Error& cause);

    TransferPlan plan_;
    std::stop_token stop_;
    std::optional<HttpClient> client_;
    Path target_;
    Path part_file_;
    TransferProgress progress_;
    std::string sha256_;
    bool was_cancelled_ = false;
};

} // namespace velmora
