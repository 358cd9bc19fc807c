/*
 * Downloads a package into the cache and cancels such downloads by job id. The arguments are
 * checked before a job is claimed; fetch then requests the package, compares the announced size,
 * receives the body while emitting progress events, and commits the file. Both the download and
 * the clean-up derive the same file prefix from the job id, which is how a cancellation finds what
 * a finished or failed job left in the cache.
 */
#include "install/download.h"

#include "cloud/conventions.h"
#include "cloud/transfer.h"
#include "common/package_path.h"
#include "common/text.h"
#include "crypto/sha256.h"
#include "install/download_session.h"
#include "packages/examination.h"
#include "storage/folders.h"

namespace velmora {
namespace {

constexpr TransferTexts TEXTS{
    .no_answer = "Secure package transfer failed: {}",
    .refused = "Secure package gateway returned HTTP {}.",
    .cannot_create = "Cannot access the protected package cache: {}",
    .cannot_read = "Cannot read protected package stream: {}",
    .cannot_write = "Cannot write temporary package file: {}",
    .cannot_finalize = "Cannot finalize temporary package file: {}",
    .cannot_commit = "Cannot commit the package to the protected cache: {}",
    .cancelled = "Download cancelled by user.",
    .too_large = "Package stream exceeded the authorized size.",
    .oversized = "The package is too large to download: {} bytes stated, at most {} bytes accepted.",
    .incomplete = "Incomplete package transfer: expected {} bytes, received {} bytes.",
};

// Grants of two products may name the same file, so each job's files begin with a prefix of its own. The page makes
// the id: its digest keeps whatever the id holds out of the path, and no other id has the same one.
std::string job_prefix(std::string_view job_id)
{
    // Sixteen hex digits keep 64 bits of the digest. With the dash, each prefix has 17 characters,
    // so one can never be the beginning of a different one.
    constexpr size_t DIGITS = 16;
    return sha256_hex(job_id).substr(0, DIGITS) + "-";
}

// Only the cache is listed, so nothing outside it can be taken.
void discard_job_files(std::string_view job_id)
{
    const auto prefix = job_prefix(job_id);
    // A cache folder that is missing or unreadable gives an empty list, and there is nothing to
    // discard.
    for (const auto& file : list_folder(package_cache_folder()).value_or(std::vector<Path>())) {
        if (path_text(file.filename()).starts_with(prefix))
            best_effort(remove_if_present(file));
    }
}

Error cannot_lock()
{
    return fail("Cannot lock the download manager.");
}

Result<> check_announced_size(const HttpHead& head, uint64_t expected)
{
    // A server that announces no length passes, because the expected size stands in for it. An
    // expected size of 0 means unknown and switches the comparison off: 500 expected against 480
    // announced fails, 0 against 480 passes.
    const auto announced = head.content_length.value_or(expected);
    if (expected != 0 && announced != expected) {
        return fail("Package size mismatch before transfer: expected {} bytes, server announced {} bytes.", expected,
            announced);
    }
    return {};
}

Result<TransferProgress> fetch(host::App& app, const DownloadJob& job, HttpRequest request, uint64_t expected_size,
    uint64_t size_limit, const Path& target)
{
    Transfer transfer(
        job, {.profile = PACKAGE_CLIENT, .texts = TEXTS, .expected_size = expected_size, .size_limit = size_limit});
    // The inner TRY sends the request and yields the response head, so a wrong size ends the
    // download before the folder is made or the body received.
    TRY(check_announced_size(TRY(transfer.request(std::move(request))), expected_size));
    TRY(make_folders(target.parent_path()).context("Cannot access the protected package cache"));
    TRY(transfer.receive(target, [&](const TransferProgress& progress) {
        const DownloadProgressEvent event{job.id(), progress.bytes, progress.total, progress.percent()};
        app.emit("qz-download-progress", json::compact(event));
    }));
    // Reached only when the whole body was received without an error; each failure above returns
    // first.
    TRY(transfer.commit());
    return transfer.progress();
}

} // namespace

// Downloading and discarding both take the folder from here, so they must keep agreeing on it.
Path package_cache_folder()
{
    return programdata_root() / "PackageCache";
}

Result<SecureDownloadResult> download_secure_package(host::App& app, const std::string& job_id,
    std::string_view download_url, std::string_view token, std::string_view filename, uint64_t expected_size,
    const std::string& package_id, uint64_t revision)
{
    return download_secure_package_up_to(
        app, job_id, download_url, token, filename, expected_size, package_id, revision, MAX_PACKAGE_SIZE);
}

// The size limit is separate from the expected size, which may be 0 for unknown.
Result<SecureDownloadResult> download_secure_package_up_to(host::App& app, const std::string& job_id,
    std::string_view download_url, std::string_view token, std::string_view filename, uint64_t expected_size,
    const std::string& package_id, uint64_t revision, uint64_t size_limit)
{
    // Revision 0 counts as missing, like a blank id.
    if (is_blank(job_id) || is_blank(package_id) || revision == 0)
        return fail("Download job, Package ID and revision are required.");
    if (!is_download_token(token))
        return fail("The secure download token is invalid.");
    const auto url = TRY(validate_cloud_url(download_url));
    // The file name is validated before the prefix is put in front, so the check sees the name as
    // the caller gave it.
    const auto target = package_cache_folder() / (job_prefix(job_id) + TRY(validate_package_filename(filename)));

    // The job is claimed after all the checks, so a rejected call never holds one. It lives until
    // this function returns, and so outlasts the transfer that uses it.
    const DownloadJob job(job_id);
    if (!job)
        return cannot_lock();
    const auto received =
        TRY(fetch(app, job, {url, accept_bytes() + bearer_header(token)}, expected_size, size_limit, target));
    // The file name reported is the one in the cache, with the job's prefix, not the name that was
    // passed in.
    return SecureDownloadResult{
        .local_path = path_text(target),
        .bytes_written = received.bytes,
        .total_bytes = received.total,
        .filename = path_text(target.filename()),
        .package_id = package_id,
        .revision = revision,
    };
}

Result<bool> cancel_secure_package_download(const std::string& job_id)
{
    // There are three outcomes: an error if the lookup itself fails, true if a running download
    // was found, and false if none was. False is no failure; the files left under that id are then
    // discarded here.
    const auto found = cancel_download_job(job_id);
    if (!found)
        return cannot_lock();
    // A running download removes its own file once it stops.
    if (!*found)
        discard_job_files(job_id);
    return *found;
}

} // namespace velmora
