#pragma once

#include <optional>
#include <stop_token>
#include <string>

namespace velmora {

// A running download, of a package or of an installer. While it lives it can be cancelled by its id.
class DownloadJob {
public:
    // Takes the id over from a job that already has it.
    explicit DownloadJob(std::string id);
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;
    ~DownloadJob();

    // False when the list of jobs cannot be locked.
    explicit operator bool() const { return registered_; }

    const std::string& id() const { return id_; }
    std::stop_token stop_token() const { return stop_.get_token(); }

private:
    std::string id_;
    std::stop_source stop_;
    bool registered_ = false;
};

// Whether such a job was running; it stops within a second. No value when the list of jobs cannot be locked.
std::optional<bool> cancel_download_job(const std::string& id);

} // namespace velmora
