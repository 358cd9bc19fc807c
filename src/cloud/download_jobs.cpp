/*
 * Keeps a map from job id to stop source, so that a cancel by id reaches the download that holds
 * the job's token. A job enters on construction and leaves on destruction, each time under the
 * map's lock.
 */
#include "cloud/download_jobs.h"

#include "common/guarded.h"

#include <map>

namespace velmora {
namespace {

Guarded<std::map<std::string, std::stop_source>> DOWNLOAD_JOBS;

} // namespace

DownloadJob::DownloadJob(std::string id)
    : id_(std::move(id))
{
    if (const auto jobs = DOWNLOAD_JOBS.lock()) {
        // This copy shares its stop state with stop_, so a stop requested on the entry shows in
        // the job's tokens.
        jobs->insert_or_assign(id_, stop_);
        registered_ = true;
    }
}

DownloadJob::~DownloadJob()
{
    const auto jobs = DOWNLOAD_JOBS.lock();
    if (!jobs)
        return;
    // A later job under the same id must stay cancellable.
    if (const auto entry = jobs->find(id_); entry != jobs->end() && entry->second == stop_)
        jobs->erase(entry);
}

std::optional<bool> cancel_download_job(const std::string& id)
{
    const auto jobs = DOWNLOAD_JOBS.lock();
    if (!jobs)
        return std::nullopt;
    const auto entry = jobs->find(id);
    if (entry == jobs->end())
        return false;
    entry->second.request_stop();
    return true;
}

} // namespace velmora
