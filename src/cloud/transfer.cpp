#include "cloud/transfer.h"

#include "crypto/sha256.h"

#include <algorithm>

namespace velmora {
namespace {

Error worded(std::string_view text, const auto&... values)
{
    return {fmt::format(fmt::runtime(text), values...)};
}

template <typename T>
Result<T> worded(Result<T> step, std::string_view text)
{
    if (!step)
        return worded(text, step.error().text);
    return step;
}

} // namespace

double TransferProgress::percent() const
{
    return total == 0 ? 0.0 : std::min(100.0, static_cast<double>(bytes) / static_cast<double>(total) * 100.0);
}

Transfer::Transfer(const DownloadJob& job, const TransferPlan& plan)
    : plan_(plan)
    , stop_(job.stop_token())
{
}

Transfer::~Transfer()
{
    discard();
}

Result<HttpHead> Transfer::request(HttpRequest request)
{
    if (plan_.expected_size > plan_.size_limit)
        return worded(plan_.texts.oversized, plan_.expected_size, plan_.size_limit);
    client_ = TRY(HttpClient::create(plan_.profile, stop_));
    const auto head = client_->send(std::move(request));
    if (!head)
        return connection_failure(plan_.texts.no_answer, head.error());
    if (!head->is_success())
        return worded(plan_.texts.refused, head->status);
    progress_.total = plan_.expected_size != 0 ? plan_.expected_size : head->content_length.value_or(0);
    return head;
}

Result<> Transfer::receive(const Path& target, const ProgressHandler& on_progress)
{
    target_ = target;
    const auto part_file = Path(target) += ".part";
    // Made anew, so that a link left under that name cannot lead the bytes elsewhere.
    best_effort(remove_if_present(part_file));
    auto file = TRY(worded(os::create_new_file(part_file, plan_.access), plan_.texts.cannot_create));
    part_file_ = part_file;

    Sha256 digest;
    while (true) {
        const auto chunk = TRY(next_chunk());
        if (chunk.empty())
            break;
        TRY(store(file, chunk));
        if (plan_.hash)
            digest.update(chunk);
        on_progress(progress_);
    }

    TRY(worded(file.close(), plan_.texts.cannot_finalize));
    if (progress_.bytes < plan_.expected_size)
        return worded(plan_.texts.incomplete, plan_.expected_size, progress_.bytes);
    if (plan_.hash)
        sha256_ = digest.finish_hex();
    return {};
}

Result<> Transfer::commit()
{
    TRY(worded(rename_path(part_file_, target_), plan_.texts.cannot_commit));
    part_file_.clear();
    return {};
}

void Transfer::discard()
{
    if (!part_file_.empty())
        best_effort(remove_if_present(part_file_));
    part_file_.clear();
}

Result<ByteView> Transfer::next_chunk()
{
    const auto chunk = client_->read_chunk();
    if (!chunk)
        return connection_failure(plan_.texts.cannot_read, chunk.error());
    return chunk;
}

Result<> Transfer::store(File& file, ByteView chunk)
{
    TRY(worded(file.write(chunk), plan_.texts.cannot_write));
    progress_.bytes += chunk.size();
    if (progress_.bytes > plan_.most_taken())
        return worded(plan_.texts.too_large);
    return {};
}

Error Transfer::connection_failure(std::string_view text, const Error& cause)
{
    was_cancelled_ = stop_.stop_requested();
    return was_cancelled_ ? worded(plan_.texts.cancelled) : worded(text, cause.text);
}

} // namespace velmora
