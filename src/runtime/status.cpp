/*
 * Tells whether a product is installed, intact and running by joining three sources: the product
 * registry, the product's open window and its runtime session. lifecycle_of is the shared core: it
 * takes running from the window, and times, heartbeats and the session id from the session. The
 * light query stops there, while the full one adds the registry record, a fresh package inspection
 * and the shortcut check. The list query runs the full one for each active session, so its cost
 * grows with their number. Absent records and sessions turn into default values rather than
 * errors.
 */
#include "runtime/status.h"

#include "common/clock.h"
#include "packages/package_commands.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"
#include "runtime/product_window.h"
#include "runtime/sessions.h"
#include "shortcuts/desktop_shortcut.h"

namespace velmora {
namespace {

struct Standing {
    const char* status;
    const char* lifecycle_state;
};

// The order of the tests is the priority: a product that runs is reported as running even if its
// package has since gone or fails the check. With running false, installed true and verified false
// the answer is "Repair Required" with "repair_required".
Standing standing_of(bool running, bool installed, bool verified)
{
    if (running)
        return {"Running", "running"};
    if (!installed)
        return {"Installation Required", "not_installed"};
    return verified ? Standing{"Ready to Play", "installed"} : Standing{"Repair Required", "repair_required"};
}

const char* integrity_label(bool installed, bool verified)
{
    if (verified)
        return "Verified";
    return installed ? "Repair Required" : "Not Available";
}

bool package_holds(const ProductPackageRecord& record)
{
    const auto inspection = inspect_protected_product_package(installed_package_path(record).string());
    // A package that passes inspection but belongs to another product does not count.
    return inspection && inspection->accepted && product_ids_match(inspection->product_id, record.id);
}

ProductPackageRecord record_or_blank(std::string_view product_id)
{
    const auto registry = read_product_registry();
    const auto* record = find_product_record(registry, product_id);
    // Hands out a copy, since the registry read above ends with this call.
    return record ? *record : ProductPackageRecord();
}

RuntimeLifecycleStatus lifecycle_of(
    host::App& app, std::string_view product_id, const std::optional<RuntimeSession>& found)
{
    const bool running = find_product_window(app, product_id) != nullptr;
    const std::string state = running ? "running" : "stopped";
    // Without a session the window alone decides the state, and the other session fields keep
    // their defaults.
    const auto session = found.value_or(RuntimeSession{.state = state});
    // The clock may have been set back since.
    const auto age = [&, now = unix_time_secs()](uint64_t time) { return found && time < now ? now - time : 0; };

    return {
        .product_id = std::string(product_id),
        .running = running,
        .started_at = session.started_at,
        .runtime_seconds = age(session.started_at),
        .last_heartbeat_at = session.last_heartbeat_at,
        .lifecycle_state = state,
        .session_id = session.session_id,
        .heartbeat_count = session.heartbeat_count,
        .session_state = session.state,
        .heartbeat_age_seconds = age(session.last_heartbeat_at),
    };
}

} // namespace

RuntimeLifecycleStatus get_secure_runtime_lifecycle_status(host::App& app, std::string_view product_id)
{
    return lifecycle_of(app, product_id, find_runtime_session(product_id));
}

SecureRuntimeStatus get_secure_runtime_status(host::App& app, std::string_view product_id)
{
    const auto record = record_or_blank(product_id);
    const bool installed = is_installed_protected_product(record);
    // Only an installed product has its package read. Otherwise the flag in the record stands,
    // which for an unknown id is that of a blank record.
    const bool verified = installed ? package_holds(record) : record.verified;
    // Looked up once and handed on, so that version, build number and lifecycle all come from the
    // same session.
    const auto session = find_runtime_session(product_id);
    const auto life = lifecycle_of(app, product_id, session);
    const auto standing = standing_of(life.running, installed, verified);

    return {
        .product_id = life.product_id,
        .installed = installed,
        .verified = verified,
        // A release installed since does not run until the next launch.
        .version = session ? session->version : record.version,
        .release = session ? session->build_number : record.build_number.value_or(""),
        .runtime_label = installed ? "Protected Runtime" : "Not Installed",
        .integrity_label = integrity_label(installed, verified),
        .shortcut_available = product_shortcut_available(product_id),
        .running = life.running,
        .compatible = true,
        .status = standing.status,
        .started_at = life.started_at,
        .runtime_seconds = life.runtime_seconds,
        .last_heartbeat_at = life.last_heartbeat_at,
        .installed_at = record.installed_at.value_or(""),
        .last_launch_at = record.last_launch_at.value_or(""),
        .lifecycle_state = standing.lifecycle_state,
        .session_id = life.session_id,
        .heartbeat_count = life.heartbeat_count,
        .session_state = life.session_state,
        .heartbeat_age_seconds = life.heartbeat_age_seconds,
    };
}

std::vector<SecureRuntimeStatus> get_running_secure_runtimes(host::App& app)
{
    std::vector<SecureRuntimeStatus> statuses;
    // If the sessions cannot be had, the list is empty. A session alone does not make its entry
    // running, as lifecycle_of still looks for the window.
    for (const auto& session : active_runtime_sessions().value_or(std::vector<RuntimeSession>()))
        statuses.push_back(get_secure_runtime_status(app, session.product_id));
    return statuses;
}

} // namespace velmora
