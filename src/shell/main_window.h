#pragma once

#include "host/app.h"

// How the page steers its own window during a launch from a shortcut.
namespace velmora {

std::string main_window_title(std::string_view version);

Result<bool> show_main_platform_window(host::App& app);
Result<bool> hide_main_platform_window(host::App& app);

// Turns the window into the compact sign-in, and back. It neither shows nor hides it.
Result<bool> set_direct_launch_auth_window(host::App& app, bool enabled);

} // namespace velmora
