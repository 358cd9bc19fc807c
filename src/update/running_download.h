#pragma once

#include <cstdint>

namespace velmora {

// Lives as long as an installer download. The stored state cannot tell that: a crash leaves "downloading" behind.
// Create it, and ask about it, while holding the UpdateAuthority.
class RunningDownload {
public:
    RunningDownload();
    RunningDownload(const RunningDownload&) = delete;
    RunningDownload& operator=(const RunningDownload&) = delete;
    ~RunningDownload();

    static bool exists();
};

// For an operation that lets go of the record for a while, and must not undo what a download did in that time.
class DownloadWatch {
public:
    DownloadWatch();

    // Whether a download was running at any moment since the watch began.
    bool saw_download() const;

private:
    uint64_t starts_and_ends_;
};

} // namespace velmora
