#include "lib.h"

#include "common/release.h"
#include "diagnostics/build_identity.h"
#include "host/application.h"
#include "os/thread.h"
#include "runtime/launch_coordinator.h"
#include "shell/banner.h"
#include "shell/command_table.h"
#include "shell/launch_request.h"
#include "shell/setup_hook.h"
#include "storage/folders.h"
#include "windowing/presence.h"
#include "windowing/window_settings.h"

#include <cstdio>
#include <optional>

namespace velmora {

extern const host::EmbeddedFiles EMBEDDED_FRONTEND_FILES;
extern const host::EmbeddedFiles EMBEDDED_WINDOW_ICONS;

int run()
{
    constexpr int FAILED_START = 101;

    // Started from the desktop there may be no console, which is no reason to stop.
    std::fputs(console_banner(get_build_command_registry_verification()).c_str(), stdout);
    std::fflush(stdout);

    silent_launch_flag = is_silent_start();

    // On a thread of its own with a stack of a fixed size, whatever the main thread was given.
    constexpr std::size_t CONTEXT_STACK_BYTES = 8 * 1024 * 1024;
    std::optional<host::AppDefinition> definition;
    const auto built = os::run_on_own_thread("app-context", CONTEXT_STACK_BYTES, [&] {
        definition = host::AppDefinition{
            .workspace = programdata_root(),
            .title = std::string(PLATFORM_NAME),
            .size = {1280, 800},
            .minimum_size = {360, 500},
            .page = EMBEDDED_FRONTEND_FILES,
            .icons = EMBEDDED_WINDOW_ICONS,
            .commands = command_table(),
            .held_events = {SHORTCUT_LAUNCH_EVENT},
            .setup = setup_hook,
            .on_close_requested = save_window_geometry_on_close,
            .on_second_instance = on_second_instance,
            // Decrypted files must not outlive the process.
            .stop_unfinished_work = stop_launches,
        };
    });
    if (!built) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", built.error().text.c_str());
        return FAILED_START;
    }

    const auto failure = host::run_application(*definition);
    std::fprintf(stderr, "error while running Velmora Desktop: %s\n", failure.text.c_str());
    return FAILED_START;
}

} // namespace velmora
