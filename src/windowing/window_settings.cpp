/*
 * Loads, updates and stores the one geometry record that all windows share, and applies it to the
 * main window at start. Writers load the record, let note_position or note_geometry overwrite what
 * was measured, and save the whole of it, so mode and always-on-top survive a change of geometry.
 * The main window takes over a stored size only if the record is in normal mode and not on top.
 */
#include "windowing/window_settings.h"

#include "storage/folders.h"
#include "storage/replace_file.h"
#include "storage/state_file.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr uint32_t MIN_WINDOW_WIDTH = 650;
constexpr uint32_t MIN_WINDOW_HEIGHT = 500;

// Each side is raised on its own: 640 by 900 becomes 650 by 900.
host::Size at_least_minimum(host::Size size)
{
    return {std::max(size.width, MIN_WINDOW_WIDTH), std::max(size.height, MIN_WINDOW_HEIGHT)};
}

DesktopWindowSettings default_settings()
{
    // No position is given here, so apply_saved_window_settings leaves the window where it was
    // created.
    return {.width = NORMAL_WINDOW_SIZE.width, .height = NORMAL_WINDOW_SIZE.height};
}

Result<Path> desktop_settings_path()
{
    return TRY(app_config_dir()) / "desktop-window.json";
}

// A product's mode leaves a size behind that was never meant for the main window.
DesktopWindowSettings load_settings_for_main()
{
    const auto stored = load_desktop_window_settings();
    if (!stored.always_on_top && stored.window_mode == NORMAL_WINDOW_MODE)
        return stored;

    // Only the position is carried over. The reset is saved as well, so the next product window
    // also finds the normal mode and the switch off.
    auto reset = default_settings();
    reset.x = stored.x;
    reset.y = stored.y;
    best_effort(save_desktop_window_settings(reset));
    return reset;
}

} // namespace

DesktopWindowSettings load_desktop_window_settings()
{
    const auto path = desktop_settings_path();
    // A settings folder that cannot be found is treated like a missing file and leads to the
    // defaults.
    const auto stored = path ? try_read_state_file<DesktopWindowSettings>(*path) : std::nullopt;
    return stored.value_or(default_settings());
}

Result<> save_desktop_window_settings(const DesktopWindowSettings& settings)
{
    return replace_file(TRY(desktop_settings_path()), json::pretty(settings)).context("Cannot save desktop settings");
}

void note_position(DesktopWindowSettings& settings, const host::Window& window)
{
    if (const auto position = window.outer_position()) {
        settings.x = position->x;
        settings.y = position->y;
    }
}

void note_geometry(DesktopWindowSettings& settings, const host::Window& window)
{
    note_position(settings, window);
    if (const auto size = window.inner_size()) {
        settings.width = at_least_minimum(*size).width;
        settings.height = at_least_minimum(*size).height;
    }
    settings.maximized = window.is_maximized().value_or(false);
}

void apply_saved_window_settings(host::Window& main)
{
    const auto settings = load_settings_for_main();
    // Size, position and maximised state are set before the window is shown, so that it does not
    // visibly jump. Each step is tried even if an earlier one failed, since a window in the wrong
    // place is better than none.
    if (settings.width && settings.height)
        best_effort(main.set_inner_size(at_least_minimum({*settings.width, *settings.height}), host::Pixels::Physical));
    if (settings.x && settings.y)
        best_effort(main.set_outer_position({*settings.x, *settings.y}));
    if (settings.maximized)
        best_effort(main.set_maximized(true));
    best_effort(main.set_always_on_top(false));
    best_effort(main.show());
    best_effort(main.focus());
}

void save_window_geometry_on_close(const host::Window& window)
{
    auto settings = load_desktop_window_settings();
    note_geometry(settings, window);
    best_effort(save_desktop_window_settings(settings));
}

} // namespace velmora
