#include "shell/command_table.h"

#include "diagnostics/build_identity.h"
#include "shell/external_links.h"
#include "shell/launch_request.h"
#include "shell/main_window.h"
#include "windowing/window_modes.h"

namespace velmora {

std::vector<host::Command> command_table()
{
    using host::async;
    using host::sync;

    return {
        // Shell
        sync("get_startup_launch_request", get_startup_launch_request),
        sync("get_always_on_top", get_always_on_top),
        sync("set_always_on_top", set_always_on_top, "enabled"),
        sync("get_window_mode", get_window_mode),
        sync("set_window_mode", set_window_mode, "mode"),
        sync("show_main_platform_window", show_main_platform_window),
        sync("hide_main_platform_window", hide_main_platform_window),
        sync("set_direct_launch_auth_window", set_direct_launch_auth_window, "enabled"),
        sync("open_external_url", open_external_url, "url"),
        sync("open_downloads_folder", open_downloads_folder),

        // Workspace and installation

        // Cloud, sign-in and catalogue

        // Packages and delivery identity

        // Downloads, product installation and registry

        // Launch, sessions and shortcuts

        // Self-update

        // Diagnostics
        sync("get_release_candidate_info", get_release_candidate_info),
        sync("get_build_command_registry_verification", get_build_command_registry_verification),
    };
}

} // namespace velmora
