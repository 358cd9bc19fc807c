/*
 * Reads and changes the size mode and always-on-top switch of product windows, on direct calls or
 * through a navigation to a reserved host. A change goes to the window first and then into the
 * shared settings record, so a failed save returns an error although the window has already
 * changed. The main window is refused both changes and reports fixed values. Requests that come by
 * navigation end in the same setters, but their errors are dropped.
 */
#include "windowing/window_modes.h"

#include "common/text.h"
#include "common/url.h"
#include "windowing/window_settings.h"

#include <algorithm>
#include <array>

namespace velmora {
namespace {

constexpr std::string_view WINDOW_CONTROL_HOST = "qz-window-control.local";

struct WindowMode {
    std::string_view name;
    host::Size size; // Physical pixels.
};

constexpr auto WINDOW_MODES = std::to_array<WindowMode>({
    {NORMAL_WINDOW_MODE, NORMAL_WINDOW_SIZE},
    {"compact", {820, 700}},
    {"vertical", {650, 900}},
});

Result<WindowMode> find_window_mode(std::string_view name)
{
    // Only the name asked for is lowered, so the names in the table must be lower case.
    const auto* mode = std::ranges::find(WINDOW_MODES, ascii_lower(name), &WindowMode::name);
    if (mode == WINDOW_MODES.end())
        return fail("Unknown window mode: {}", name);
    return *mode;
}

// Turns "/set-window-mode/" into "set-window-mode". A path of slashes alone, or an empty one,
// gives empty text.
std::string_view without_outer_slashes(std::string_view path)
{
    path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
    return path.substr(0, path.find_last_not_of('/') + 1);
}

void control_window(host::Window& window, std::string_view action, std::string_view value)
{
    // An unknown action does nothing. For the switch, "1" and "true" mean on, and any other value,
    // even a missing one, means off.
    if (action == "set-window-mode")
        best_effort(set_window_mode(window, value));
    else if (action == "set-always-on-top")
        best_effort(set_always_on_top(window, value == "1" || equals_ignoring_case(value, "true")));
}

} // namespace

std::string get_window_mode(host::Window& window)
{
    return window.is_main() ? std::string(NORMAL_WINDOW_MODE) : load_desktop_window_settings().window_mode;
}

Result<std::string> set_window_mode(host::Window& window, std::string_view mode)
{
    if (window.is_main())
        return fail("Window Mode is available only inside Velmora product windows.");
    const auto [name, size] = TRY(find_window_mode(mode));

    // A maximised window is restored before it is given the mode's size. If its state cannot be
    // read, it is taken as not maximised.
    if (window.is_maximized().value_or(false))
        TRY(window.set_maximized(false).context("Cannot restore the window"));
    TRY(window.set_inner_size(size, host::Pixels::Physical).context("Cannot resize the window"));

    auto settings = load_desktop_window_settings();
    // The table's spelling is stored and returned, so "Compact" becomes "compact". The size also
    // comes from the table, and only the position is measured.
    settings.window_mode = name;
    settings.width = size.width;
    settings.height = size.height;
    settings.maximized = false;
    note_position(settings, window);
    TRY(save_desktop_window_settings(settings));
    return settings.window_mode;
}

bool get_always_on_top(host::Window& window)
{
    return !window.is_main() && load_desktop_window_settings().always_on_top;
}

Result<bool> set_always_on_top(host::Window& window, bool enabled)
{
    if (window.is_main()) {
        // The main window must not stay on top, so the switch is cleared even though the request
        // is refused.
        best_effort(window.set_always_on_top(false));
        return fail("Always On Top is available only inside Velmora product windows.");
    }
    TRY(window.set_always_on_top(enabled).context("Cannot change Always on Top"));

    auto settings = load_desktop_window_settings();
    settings.always_on_top = enabled;
    note_geometry(settings, window);
    TRY(save_desktop_window_settings(settings));
    return enabled;
}

bool handle_window_control_navigation(host::App& app, std::string_view label, std::string_view url)
{
    const auto request = Url::parse(url);
    // True lets the navigation go on, as it does for an address that cannot be parsed.
    if (!request || request->scheme != "https" || request->host != WINDOW_CONTROL_HOST)
        return true;
    // The navigation is cancelled even when the window is gone or the action fails.
    if (const auto window = app.find_window(label))
        control_window(*window, without_outer_slashes(request->path), request->query_value("value").value_or(""));
    return false;
}

} // namespace velmora
