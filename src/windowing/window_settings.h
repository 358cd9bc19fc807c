#pragma once

#include "host/window.h"
#include "records/window.h"

// desktop-window.json: one record for all windows, written by whichever closed or changed its mode last. Only the
// main thread uses it, so it needs no lock.
namespace velmora {

inline constexpr std::string_view NORMAL_WINDOW_MODE = "normal";
inline constexpr host::Size NORMAL_WINDOW_SIZE{1100, 760};

// A file that is missing or damaged gives the defaults.
DesktopWindowSettings load_desktop_window_settings();
Result<> save_desktop_window_settings(const DesktopWindowSettings& settings);

// What cannot be measured keeps its stored value.
void note_position(DesktopWindowSettings& settings, const host::Window& window);
void note_geometry(DesktopWindowSettings& settings, const host::Window& window);

// Puts window "main" where the last window was, and shows it.
void apply_saved_window_settings(host::Window& main);
void save_window_geometry_on_close(const host::Window& window);

} // namespace velmora
