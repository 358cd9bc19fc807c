#pragma once

#include "cloud/conventions.h"
#include "host/app.h"
#include "records/update.h"

namespace velmora {

// Step 2, on a worker thread, after a discovery that found a newer release. Streams its installer into the staging
// folder, where it gets its name only once size, digest and signature have held. One download runs at a time.
Result<PlatformUpdateDownloadResult> download_platform_update(host::App& app, const std::string& job_id);

// The same, taking no more than `size_limit` bytes and refusing an installer that the catalogue states larger. The
// command takes as much as a package may unpack to, since an endless answer would fill the disk, and waits as long as
// its client profile says.
Result<PlatformUpdateDownloadResult> download_platform_update_up_to(
    host::App& app, const std::string& job_id, uint64_t size_limit, Patience patience = INSTALLER_CLIENT.patience);

// Whether such a download was running. Does not wait for it to stop.
Result<bool> cancel_platform_update_download(std::string_view job_id);

} // namespace velmora
