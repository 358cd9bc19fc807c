#include "diagnostics/snapshot.h"

#include "cloud/session.h"
#include "registry/product_registry.h"
#include "runtime/launch_coordinator.h"
#include "runtime/sessions.h"
#include "storage/folders.h"
#include "storage/state_file.h"
#include "workspace/installation_manifest.h"
#include "workspace/paths.h"
#include "workspace/preparation.h"

namespace velmora {
namespace {

// The file first: its owner would write it back, and note a change of version in it.
std::optional<CommercialInstallationManifest> installation_manifest(const Path& root)
{
    if (auto stored = try_read_state_file<CommercialInstallationManifest>(installation_manifest_path(root)))
        return stored;
    const auto created = get_commercial_installation_manifest();
    return created ? std::optional(*created) : std::nullopt;
}

} // namespace

Result<DiagnosticSnapshot> take_diagnostic_snapshot(Audience audience)
{
    const auto root = programdata_root();
    const auto logs = root / "Logs";
    DiagnosticSnapshot snapshot{
        .audience = audience,
        .root = root,
        .logs = logs,
        .workspace = get_programdata_status(),
        .installation = installation_manifest(root),
        .products = get_product_packages().products,
        .cloud_session = get_cloud_auth_state(),
        .installed_integrity = try_read_state_file(logs / INSTALLED_INTEGRITY_FILE),
        .download_integrity = try_read_state_file(logs / DOWNLOAD_INTEGRITY_FILE),
        .key_vault = inspect_key_vault(),
    };

    // The locks last and one at a time. When one fails, what the services above made anew stays.
    const auto sessions = active_runtime_sessions();
    if (!sessions)
        return fail("Runtime session registry is unavailable.");
    snapshot.runtime_sessions = *sessions;
    const auto launches = launches_in_progress();
    if (!launches)
        return fail("Runtime launch coordinator is unavailable.");
    snapshot.launch_operations = launches->size();
    return snapshot;
}

} // namespace velmora
