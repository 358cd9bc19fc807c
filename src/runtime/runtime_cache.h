#pragma once

#include "common/file.h"
#include "os/hold.h"

// Removal of decrypted files: of one run when it ends, and at start-up of whatever a crash left behind.
namespace velmora {

// What a clean-up did. Each is recorded in Logs/runtime-cache-lifecycle.jsonl.
struct RuntimeCleanupSummary {
    std::string reason;
    uint64_t sessions_removed = 0;
    uint64_t registry_records_removed = 0;
    uint64_t bytes_reclaimed = 0;
    std::vector<std::string> failures;
};

// Makes the product's cache of runs for its owner alone, so that nobody else can hold it, and holds it in use. Waits
// while a clean-up holds it alone.
Result<os::Hold> hold_runtime_cache(std::string_view product_id);

// What cannot be removed now is tried again at the next start.
void remove_runtime_folder(const Path& folder, std::string_view reason);

// These two belong to the start of the one running instance, before any launch.
RuntimeCleanupSummary recover_orphan_runtime_sessions();
Result<uint64_t> startup_remove_retired_isolation_caches();

} // namespace velmora
