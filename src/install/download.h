#pragma once

#include "host/app.h"
#include "records/download.h"

namespace velmora {

// Holds what is downloaded and not yet installed.
Path package_cache_folder();

// Runs on a worker. The file is not synced, because it is verified before each use.
Result<SecureDownloadResult> download_secure_package(host::App& app, const std::string& job_id,
    std::string_view download_url, std::string_view token, std::string_view filename, uint64_t expected_size,
    const std::string& package_id, uint64_t revision);

// The same, taking no more than `size_limit` bytes and refusing a larger expected size. The command takes as much as
// the largest package that inspection accepts, since an endless answer would fill the disk.
Result<SecureDownloadResult> download_secure_package_up_to(host::App& app, const std::string& job_id,
    std::string_view download_url, std::string_view token, std::string_view filename, uint64_t expected_size,
    const std::string& package_id, uint64_t revision, uint64_t size_limit);

// Whether such a download was running. A job with none running loses the package that it left in the cache: no later
// phase of a stopped or failed job uses it, since such a job starts over.
Result<bool> cancel_secure_package_download(const std::string& job_id);

} // namespace velmora
