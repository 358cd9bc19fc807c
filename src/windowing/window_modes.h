#pragma once

#include "host/app.h"

// A product window's three fixed sizes and its always-on-top switch. All product windows share the stored choice.
namespace velmora {

std::string get_window_mode(host::Window& window);
Result<std::string> set_window_mode(host::Window& window, std::string_view mode);

bool get_always_on_top(host::Window& window);
Result<bool> set_always_on_top(host::Window& window, bool enabled);

// The navigation filter of every product window. A product page has no bridge, so it asks for the two settings by
// navigating to https://qz-window-control.local/<action>?value=<value>, which is carried out here and cancelled.
bool handle_window_control_navigation(host::App& app, std::string_view label, std::string_view url);

} // namespace velmora
