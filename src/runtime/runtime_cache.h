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

// Makes the product's cache of runs for its owner alone and holds it in use. While a hold lasts, no start-up recovery,
// of this process or of another, takes the product's runs, session or state for a crash's. Waits a moment while such
// a recovery is at work on it.
Result<os::Hold> hold_runtime_cache(std::string_view product_id);

// What cannot be removed now is tried again at the next start.
void remove_runtime_folder(const Path& folder, std::string_view reason);

// These two belong to the start of an instance, before any launch of its own. Another instance may run on the same
// workspace, from where it cannot reach this one.
RuntimeCleanupSummary recover_orphan_runtime_sessions();
Result<uint64_t> startup_remove_retired_isolation_caches();

} // namespace velmora
