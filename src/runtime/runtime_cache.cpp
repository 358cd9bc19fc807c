#include "runtime/runtime_cache.h"

#include "common/clock.h"
#include "common/product_id.h"
#include "common/text.h"
#include "os/files.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"
#include "runtime/sessions.h"
#include "storage/folders.h"
#include "storage/logs.h"

#include <algorithm>
#include <set>

// No walk here follows a link: what one leads to is not ours to count or to remove.
namespace velmora {
namespace {

namespace fs = std::filesystem;

std::vector<Path> children_of(const Path& path)
{
    return is_real_folder(path) ? list_folder(path).value_or(std::vector<Path>()) : std::vector<Path>();
}

// ASCII case ignored: an earlier build may have spelt a cache otherwise.
std::vector<Path> folders_named(std::string_view name, const Path& parent)
{
    std::vector<Path> found;
    for (const auto& child : children_of(parent)) {
        if (equals_ignoring_case(child.filename().string(), name) && is_real_folder(child))
            found.push_back(child);
    }
    return found;
}

// The folders named by product keys. The root itself may well be a link to a larger disk.
std::vector<Path> product_folders()
{
    auto folders = children_of(protected_runtime_root() / "");
    std::erase_if(folders, [](const Path& folder) { return !is_real_folder(folder); });
    return folders;
}

// The caches lie where the layout puts them and nowhere else: a product may be named like one, and nothing
// under releases/ is a cache.
std::vector<Path> runtime_caches()
{
    std::vector<Path> found;
    for (const auto& product : product_folders())
        std::ranges::move(folders_named(RUNTIME_CACHE_NAME, product), std::back_inserter(found));
    return found;
}

// A retired isolation cache lies in a product's folder, or took the place of one.
std::vector<Path> retired_isolation_caches()
{
    constexpr std::string_view NAME = "m6isolation";
    const auto holds_product = [](const Path& folder) {
        return is_real_folder(folder / RELEASES_FOLDER_NAME) || is_real_folder(folder / RUNTIME_CACHE_NAME);
    };
    std::vector<Path> found;
    for (const auto& product : product_folders()) {
        if (equals_ignoring_case(product.filename().string(), NAME) && !holds_product(product))
            found.push_back(product);
        else
            std::ranges::move(folders_named(NAME, product), std::back_inserter(found));
    }
    return found;
}

// Lifts what would keep a tree from being removed, and answers the size of its files.
uint64_t unlock_tree(const Path& path)
{
    if (!is_real_folder(path))
        return is_link(path) ? 0 : size_of_file(path).value_or(0);

    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    uint64_t bytes = 0;
    for (const auto& child : children_of(path))
        bytes += unlock_tree(child);
    return bytes;
}

void remove_run(const Path& folder, RuntimeCleanupSummary& summary)
{
    const uint64_t bytes = unlock_tree(folder);
    if (const auto removal = remove_tree(folder).context("Cannot remove runtime folder {}", path_text(folder))) {
        ++summary.sessions_removed;
        summary.bytes_reclaimed += bytes;
    } else {
        summary.failures.push_back(removal.error().text);
    }
}

void remove_session_file(const Path& file, RuntimeCleanupSummary& summary)
{
    const auto removal =
        remove_if_present(file).context("Cannot remove stale runtime registry record {}", path_text(file));
    if (removal)
        ++summary.registry_records_removed;
    else
        summary.failures.push_back(removal.error().text);
}

void record_cleanup(const RuntimeCleanupSummary& summary)
{
    const json::Object line{
        {"timestamp", unix_timestamp_label()},
        {"reason", summary.reason},
        {"sessionsRemoved", summary.sessions_removed},
        {"registryRecordsRemoved", summary.registry_records_removed},
        {"bytesReclaimed", summary.bytes_reclaimed},
        {"failures", summary.failures},
    };
    best_effort(append_log_line(programdata_root(), {.file = "runtime-cache-lifecycle.jsonl"}, json::compact(line)));
}

// A launch holds its product's cache in use for as long as its run lasts, wherever it began, and has made the cache
// before it writes the session or the state. What is held alone here stays so until the recovery ends, so that no
// launch begins a run of that product meanwhile.
struct Sweep {
    std::vector<os::Hold> held_alone;
    std::set<std::string> swept;
    // An earlier build may have spelt a second cache of the product otherwise, which runs of its own may hold.
    std::set<std::string> kept;

    // No run of the product can be living: every cache of it is held alone here, or there is none. One made since the
    // sweep is a launch's that is under way.
    bool is_orphan(const std::string& product_key) const
    {
        return (swept.contains(product_key) && !kept.contains(product_key))
            || is_vacant(product_runtime_cache(product_key));
    }
};

Sweep sweep_runtime_caches(RuntimeCleanupSummary& summary)
{
    Sweep sweep;
    for (const auto& cache : runtime_caches()) {
        const auto product = cache.parent_path().filename().string();
        const auto lock = cache / RUNTIME_CACHE_LOCK_NAME;
        auto alone = os::hold_alone(lock);
        // Whatever cannot be held alone, another process's run or a folder that is not ours, is not ours to clear.
        if (!alone || !*alone) {
            sweep.kept.insert(product);
            continue;
        }
        sweep.held_alone.push_back(std::move(**alone));
        sweep.swept.insert(product);
        // The lock, and a new one that may be about to take its place.
        for (const auto& run : children_of(cache)) {
            if (!run.filename().string().starts_with(RUNTIME_CACHE_LOCK_NAME))
                remove_run(run, summary);
        }
    }
    return sweep;
}

void remove_session_files(const Sweep& sweep, RuntimeCleanupSummary& summary)
{
    for (const auto& file : runtime_session_files()) {
        if (sweep.is_orphan(product_key_of_session_file(file)))
            remove_session_file(file, summary);
    }
}

void reset_running_records(const Sweep& sweep)
{
    const auto is_orphan = [&](const ProductPackageRecord& record) {
        return record.runtime_state == "running" && sweep.is_orphan(product_key(record.id));
    };
    // An ordinary start has nothing to reset, and should not wait for the disk.
    if (std::ranges::none_of(read_product_registry().products, is_orphan))
        return;

    best_effort(change_product_registry([&](ProductPackageState& registry) -> Result<> {
        for (auto& record : registry.products) {
            if (is_orphan(record))
                record.runtime_state = resting_runtime_state(record);
        }
        return {};
    }));
}

} // namespace

Result<os::Hold> hold_runtime_cache(std::string_view product_id)
{
    const auto cache = product_runtime_cache(product_id);
    TRY(os::take_private_folder(cache));
    return os::hold_in_use(cache / RUNTIME_CACHE_LOCK_NAME);
}

void remove_runtime_folder(const Path& folder, std::string_view reason)
{
    RuntimeCleanupSummary summary{.reason = std::string(reason)};
    remove_run(folder, summary);
    record_cleanup(summary);
}

RuntimeCleanupSummary recover_orphan_runtime_sessions()
{
    RuntimeCleanupSummary summary{.reason = "startup-orphan-recovery"};
    if (!is_folder(programdata_root()))
        return summary;

    const auto sweep = sweep_runtime_caches(summary);
    remove_session_files(sweep, summary);
    reset_running_records(sweep);

    record_cleanup(summary);
    best_effort(append_installation_log(programdata_root(),
        fmt::format("Runtime cache startup recovery completed: {} orphan session(s) removed, "
                    "{} stale registry record(s) removed, {} byte(s) reclaimed, {} failure(s).",
            summary.sessions_removed, summary.registry_records_removed, summary.bytes_reclaimed,
            summary.failures.size())));
    return summary;
}

Result<uint64_t> startup_remove_retired_isolation_caches()
{
    const auto caches = retired_isolation_caches();
    for (const auto& cache : caches) {
        unlock_tree(cache);
        TRY(remove_tree(cache).context("Cannot remove retired development isolation cache {}", path_text(cache)));
    }
    return caches.size();
}

} // namespace velmora
