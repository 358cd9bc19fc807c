#include "runtime/control.h"

#include "common/clock.h"
#include "common/product_id.h"
#include "runtime/launch_coordinator.h"
#include "runtime/product_window.h"
#include "runtime/sessions.h"
#include "runtime/status.h"
#include "windowing/presence.h"

#include <limits>

namespace velmora {
namespace {

Error not_running()
{
    return fail("The protected product is not running.");
}

void beat(RuntimeSession& session)
{
    session.state = "running";
    session.last_heartbeat_at = unix_time_secs();
    if (session.heartbeat_count < std::numeric_limits<uint64_t>::max())
        ++session.heartbeat_count;
}

std::optional<RuntimeSession> set_session_state(std::string_view product_id, std::string_view state)
{
    return change_runtime_session(product_id, [&](RuntimeSession& session) {
        session.state = state;
    }).value_or(std::nullopt);
}

} // namespace

Result<RuntimeLifecycleStatus> heartbeat_runtime_session(host::App& app, std::string_view product_id)
{
    if (!find_product_window(app, product_id))
        return not_running();
    if (!TRY(change_runtime_session(product_id, beat)))
        return not_running();
    return get_secure_runtime_lifecycle_status(app, product_id);
}

Result<SecureRuntimeStatus> focus_secure_runtime(host::App& app, std::string_view product_id)
{
    const auto window = find_product_window(app, product_id);
    if (!window) {
        end_runtime_session(app, product_id, "stale-focus-reconciliation");
        return not_running();
    }
    TRY(bring_window_to_front(*window));
    return get_secure_runtime_status(app, product_id);
}

Result<SecureRuntimeStatus> stop_secure_runtime(host::App& app, std::string_view product_id)
{
    // A launch under way opens no window after this: windows open on the main thread, where this runs.
    stop_launch(product_key(product_id));
    if (const auto session = set_session_state(product_id, "stopping"))
        audit_runtime_session("stop", *session);

    // A window ends its session itself, and tells from the state who closed it.
    const auto window = find_product_window(app, product_id);
    if (!window) {
        end_runtime_session(app, product_id, PLATFORM_STOP);
    } else if (const auto closing = window->close().context("Cannot close protected product"); !closing) {
        set_session_state(product_id, "running");
        return closing.error();
    }
    return get_secure_runtime_status(app, product_id);
}

} // namespace velmora
