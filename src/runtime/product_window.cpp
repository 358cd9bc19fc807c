#include "runtime/product_window.h"

#include "common/clock.h"
#include "common/product_id.h"
#include "embedded/window-bridge.js.h"
#include "registry/product_registry.h"
#include "runtime/launch_coordinator.h"
#include "runtime/runtime_cache.h"
#include "runtime/sessions.h"
#include "windowing/presence.h"
#include "windowing/window_modes.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr host::Size FIRST_SIZE{1100, 760};

void record_launch(const std::string& product_id)
{
    best_effort(change_product_record(product_id, [&](ProductPackageRecord& record) {
        record.last_launch_at = unix_timestamp_label();
        record.integrity_status = "verified";
        // The main thread may have closed the window by now.
        if (find_runtime_session(product_id))
            record.runtime_state = "running";
    }));
}

// Answers the new state.
std::string record_end(std::string_view product_id)
{
    std::string state = "not_installed";
    best_effort(change_product_record(product_id,
        [&](ProductPackageRecord& record) { record.runtime_state = state = resting_runtime_state(record); }));
    return state;
}

bool another_product_remains(host::App& app, std::string_view closed_product_id)
{
    const auto is_another = [&](const std::string& key) { return key != product_key(closed_product_id); };
    return !std::ranges::all_of(app.windows(), &host::Window::is_main)
        || std::ranges::any_of(launches_in_progress().value_or(std::vector<std::string>()), is_another);
}

// The customer is never left with a process and no window, and never loses a window that is in use.
void after_last_product(host::App& app)
{
    const auto main = app.find_window(host::MAIN_WINDOW);
    if (main && main->is_visible().value_or(false))
        return;
    if (silent_launch_flag || !main)
        app.exit(0);
    else
        best_effort(bring_window_to_front(*main));
}

// On the main thread, once the window is gone.
void on_runtime_window_event(host::App& app, const std::string& product_id, const Path& runtime_folder)
{
    const auto session = find_runtime_session(product_id);
    const auto reason = session && session->state == "stopping" ? std::optional(PLATFORM_STOP) : std::nullopt;
    remove_runtime_folder(runtime_folder, reason.value_or("window-closed"));
    end_runtime_session(app, product_id, reason);
    if (!another_product_remains(app, product_id))
        after_last_product(app);
}

} // namespace

std::shared_ptr<host::Window> find_product_window(host::App& app, std::string_view product_id)
{
    return app.find_window(product_window_label(product_id));
}

Result<> open_product_window(host::App& app, const RuntimeSession& session, RuntimeRun run, std::stop_token launch_stop)
{
    // The session comes first, so that it is there to be ended however soon the window goes.
    add_runtime_session(session);
    const auto window = app.open_product_window({
        .label = session.window_label,
        .title = session.product_name,
        .size = FIRST_SIZE,
        .folder = run.folder,
        .startup_script = std::string(RUNTIME_WINDOW_BRIDGE_SCRIPT),
        .allows_navigation = [&app, label = session.window_label](
                                 std::string_view url) { return handle_window_control_navigation(app, label, url); },
        .on_destroyed =
            [&app, id = session.product_id, run = std::move(run)]() mutable {
                on_runtime_window_event(app, id, run.folder);
                run.cache_in_use.reset();
            },
        .stop = std::move(launch_stop),
    });
    if (!window) {
        remove_runtime_session(session.product_id);
        return fail("Cannot open the protected product window: {}", window.error().text);
    }

    audit_runtime_session("launch", session);
    record_launch(session.product_id);
    return {};
}

void end_runtime_session(host::App& app, std::string_view product_id, std::optional<std::string_view> reason)
{
    if (auto session = remove_runtime_session(product_id)) {
        session->state = "stopped";
        audit_runtime_session("close", *session);
    }

    json::Object closed{
        {"productId", canonical_product_id(product_id)},
        {"running", false},
        {"runtimeState", record_end(product_id)},
    };
    if (reason)
        closed["reason"] = *reason;
    app.emit("qz-runtime-window-closed", json::compact(closed));
}

} // namespace velmora
