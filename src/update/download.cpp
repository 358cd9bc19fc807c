#include "update/download.h"

#include "archive/unpack.h"
#include "cloud/conventions.h"
#include "cloud/transfer.h"
#include "common/clock.h"
#include "common/package_path.h"
#include "common/text.h"
#include "os/mapped_file.h"
#include "records/download.h"
#include "records/update.h"
#include "storage/logs.h"
#include "storage/replace_file.h"
#include "update/authority.h"
#include "update/paths.h"
#include "update/running_download.h"
#include "update/signature.h"
#include "update/status.h"

namespace velmora {
namespace {

using Record = UpdateAuthority::Record;

constexpr TransferTexts TEXTS = {
    .no_answer = "Platform update download failed: {}",
    .refused = "Platform update gateway returned HTTP {}.",
    .cannot_create = "Cannot create Platform update staging file: {}",
    .cannot_read = "Cannot read Platform update stream: {}",
    .cannot_write = "Cannot write Platform update staging file: {}",
    .cannot_finalize = "Cannot finalize Platform update staging file: {}",
    .cannot_commit = "Cannot commit verified Platform update to staging: {}",
    .cancelled = "Platform update download cancelled by user.",
    .too_large = "Platform update exceeded the authorized size.",
    .oversized = "The Platform update is too large to download: {} bytes stated, at most {} bytes accepted.",
    .incomplete = "Incomplete Platform update: expected {} bytes, received {} bytes.",
};

constexpr std::string_view JOB_ID_REQUIRED = "Platform update download job ID is required.";
constexpr std::string_view JOBS_UNUSABLE = "Cannot lock the Platform update downloader.";

// What the record announced when the download began. The file may have been edited, so it is checked again.
struct Order {
    Record record;
    Url url;
    std::string filename;
    std::string sha256;
};

Result<Order> take_order(const Record& record)
{
    if (record.state != STATE_UPDATE_AVAILABLE || RunningDownload::exists())
        return fail("No discovered Platform update is ready for download.");
    auto url = TRY(validate_cloud_url(record.installer_url));
    auto filename = TRY(validate_package_filename(record.installer_filename));
    if (!is_sha256_hex(record.installer_sha256))
        return fail("The authoritative update SHA-256 is invalid.");
    if (!update_signature_metadata_valid(record.signature, record.signing_key_id))
        return fail("The authoritative update signature metadata is invalid.");
    return Order{record, std::move(url), std::move(filename), ascii_lower(record.installer_sha256)};
}

// Takes the authority over, and so lets go of it.
void record_start(UpdateAuthority authority)
{
    authority->state = STATE_DOWNLOADING;
    authority->last_error.clear();
    authority->sha256_verified = authority->signature_verified = false;
    authority->download_report_path = path_text(platform_download_report_path());
    best_effort(authority.save());
}

// One attempt, from the request to the report.
class InstallerDownload {
public:
    InstallerDownload(
        host::App& app, const DownloadJob& job, const Order& order, uint64_t size_limit, Patience patience)
        : app_(app)
        , job_(job)
        , order_(order)
        , transfer_(job,
              {.profile = {patience, INSTALLER_CLIENT.agent_version, INSTALLER_CLIENT.name},
                  .texts = TEXTS,
                  .expected_size = order.record.installer_size,
                  .hash = true,
                  .size_limit = size_limit,
                  // The hand-off runs only what its owner alone can change, whatever the umask.
                  .access = os::Access::OwnerOnly})
    {
    }

    // Whatever ends the attempt, the report is written and the record leaves "downloading", which would keep the
    // customer from trying again; neither of the two keeps the other from being done.
    Result<PlatformUpdateDownloadResult> run()
    {
        auto outcome = without_throwing([this] { return stage_installer(); });
        // On a disk that the installer filled, the report and the record have room only once it is gone. A failure
        // stages nothing, so a committed installer goes too.
        transfer_.discard();
        if (!outcome && !staged_path_.empty())
            best_effort(remove_if_present(installer_path()));
        best_effort(without_throwing([&] { return write_report(outcome); }));
        if (!outcome)
            best_effort(without_throwing([&] { return record_failure(outcome.error()); }));
        return outcome;
    }

private:
    // Whatever is thrown, running out of memory for one, ends a step like any failure.
    static auto without_throwing(const auto& step) -> decltype(step())
    {
        try {
            return step();
        } catch (const std::exception& exception) {
            return fail(fmt::runtime(TEXTS.no_answer), exception.what());
        } catch (...) {
            return fail(fmt::runtime(TEXTS.no_answer), "unknown error");
        }
    }

    Path installer_path() const { return platform_update_staging_path() / order_.filename; }

    Result<PlatformUpdateDownloadResult> stage_installer()
    {
        const auto installer = installer_path();
        TRY(transfer_.request(request()));
        TRY(receive(installer));
        TRY(verify());
        TRY(transfer_.commit());
        staged_path_ = path_text(installer);

        const auto status = TRY(record_success().context("Cannot save verified Platform update state"));
        best_effort(append_installation_log(programdata_root(),
            fmt::format("M4 Platform update downloaded, SHA-256 verified and Ed25519 verified: {}.", order_.filename)));
        return PlatformUpdateDownloadResult{
            .status = status,
            .local_path = staged_path_,
            .bytes_written = transfer_.progress().bytes,
            .sha256_verified = true,
            .signature_metadata_valid = true,
            .signature_verified = true,
            .report_path = path_text(platform_download_report_path()),
        };
    }

    HttpRequest request() const
    {
        const HttpHeaders headers = {
            {"X-QZ-Client-Version", std::string(PLATFORM_VERSION)},
            {"X-QZ-Release-Channel", ascii_lower(order_.record.channel)},
            {"X-QZ-Platform-Update", "public"},
        };
        return {order_.url, accept_bytes() + headers, {}};
    }

    Result<> receive(const Path& installer)
    {
        // What lies here may later run as administrator, so nobody else may be able to swap it.
        TRY(os::take_private_folder(installer.parent_path())
                .context("Cannot create Platform update staging directory"));
        best_effort(remove_if_present(installer));
        return transfer_.receive(installer, [this](const TransferProgress& progress) {
            const DownloadProgressEvent event{job_.id(), progress.bytes, progress.total, progress.percent()};
            app_.emit("qz-platform-update-progress", json::compact(event));
        });
    }

    Result<> verify() const
    {
        if (transfer_.sha256() != order_.sha256)
            return fail("Platform update SHA-256 verification failed.");
        const auto content = TRY(os::MappedFile::open(transfer_.part_file())
                .context("Cannot read the staged Platform update for signature verification"));
        return verify_platform_update_signature(content.bytes(), order_.record.signature, order_.record.signing_key_id);
    }

    // The record is loaded afresh, since the channel may have been changed in the meantime.
    Result<UpdateAuthority> record_with_outcome(bool verified) const
    {
        auto authority = TRY(load_platform_update_authority());
        authority->checked_at = unix_timestamp_label();
        authority->staged_path = verified ? staged_path_ : "";
        authority->downloaded_bytes = transfer_.progress().bytes;
        authority->sha256_verified = authority->signature_verified = verified;
        authority->download_report_path = path_text(platform_download_report_path());
        return authority;
    }

    Result<PlatformUpdateStatusView> record_success() const
    {
        auto authority = TRY(record_with_outcome(true));
        authority->state = STATE_READY;
        authority->source = "Public License Server Verified Download";
        authority->last_error.clear();
        TRY(authority.save());
        return platform_update_status_view(*authority);
    }

    Result<> record_failure(const Error& error) const
    {
        auto authority = TRY(record_with_outcome(false));
        authority->state = transfer_.was_cancelled() ? STATE_UPDATE_AVAILABLE : STATE_ERROR;
        authority->last_error = error.text;
        return authority.save();
    }

    Result<> write_report(const Result<PlatformUpdateDownloadResult>& outcome) const
    {
        const auto* failure = transfer_.was_cancelled() ? "CANCELLED" : "FAILED";
        const PlatformDownloadReport report{
            .platform_version = std::string(PLATFORM_VERSION),
            .channel = order_.record.channel,
            .latest_version = order_.record.latest_version,
            .installer_filename = order_.filename,
            .started_at = started_at_,
            .completed_at = unix_timestamp_label(),
            .status = outcome ? "VERIFIED" : failure,
            .bytes_written = transfer_.progress().bytes,
            .expected_sha256 = order_.sha256,
            .actual_sha256 = transfer_.sha256(),
            .sha256_verified = transfer_.sha256() == order_.sha256,
            .signing_key_id = order_.record.signing_key_id,
            .signature_verified = outcome.has_value(),
            .staged_path = staged_path_,
            .error = outcome ? "" : outcome.error().text,
            .report_path = path_text(platform_download_report_path()),
        };
        TRY(make_folders(platform_update_folder()));
        return replace_file(platform_download_report_path(), json::pretty(report));
    }

    host::App& app_;
    const DownloadJob& job_;
    const Order& order_;
    Transfer transfer_;
    std::string started_at_ = unix_timestamp_label();
    std::string staged_path_; // Empty until the commit.
};

} // namespace

Result<PlatformUpdateDownloadResult> download_platform_update(host::App& app, const std::string& job_id)
{
    return download_platform_update_up_to(app, job_id, MAX_UNPACKED_BYTES);
}

Result<PlatformUpdateDownloadResult> download_platform_update_up_to(
    host::App& app, const std::string& job_id, uint64_t size_limit, Patience patience)
{
    if (is_blank(job_id))
        return fail(JOB_ID_REQUIRED);
    auto authority = TRY(load_platform_update_authority());
    const auto order = TRY(take_order(*authority));
    const DownloadJob job(job_id);
    if (!job)
        return fail(JOBS_UNUSABLE);

    const RunningDownload running;
    record_start(std::move(authority));
    return InstallerDownload(app, job, order, size_limit, patience).run();
}

Result<bool> cancel_platform_update_download(std::string_view job_id)
{
    if (is_blank(job_id))
        return fail(JOB_ID_REQUIRED);
    const auto was_running = cancel_download_job(std::string(trim(job_id)));
    if (!was_running)
        return fail(JOBS_UNUSABLE);
    return *was_running;
}

} // namespace velmora
