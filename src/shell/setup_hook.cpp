/*
 * Runs the start-up steps in order: a pending update, orphaned sessions and retired caches come
 * first, then the main window gets its title and is either hidden or given its saved settings.
 */
#include "shell/setup_hook.h"

#include "runtime/runtime_cache.h"
#include "shell/launch_request.h"
#include "shell/main_window.h"
#include "update/reconcile.h"
#include "windowing/window_settings.h"
#include "workspace/installed_version.h"

namespace velmora {

void setup_hook(host::App& app)
{
    best_effort(reconcile_pending_platform_update());
    recover_orphan_runtime_sessions();
    best_effort(startup_remove_retired_isolation_caches());

    // The steps above stand before this lookup, so that they run even when there is no main
    // window.
    const auto main = app.find_window(host::MAIN_WINDOW);
    if (!main)
        return;
    best_effort(main->set_title(main_window_title(get_installed_platform_version_authority().version)));
    if (is_silent_start())
        best_effort(main->hide());
    else
        apply_saved_window_settings(*main);
}

} // namespace velmora
