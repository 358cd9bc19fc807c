#include "update/running_download.h"

#include <atomic>

namespace velmora {
namespace {

// Downloads never overlap, so this is odd exactly while one runs.
std::atomic<uint64_t> starts_and_ends = 0;

} // namespace

RunningDownload::RunningDownload()
{
    ++starts_and_ends;
}

RunningDownload::~RunningDownload()
{
    ++starts_and_ends;
}

bool RunningDownload::exists()
{
    return starts_and_ends % 2 == 1;
}

DownloadWatch::DownloadWatch()
    : starts_and_ends_(starts_and_ends)
{
}

bool DownloadWatch::saw_download() const
{
    return RunningDownload::exists() || starts_and_ends != starts_and_ends_;
}

} // namespace velmora
