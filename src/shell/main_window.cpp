/*
 * Shows, hides and reshapes the main window at the page's request. Each command looks the window
 * up afresh, fails if there is none, and stops at the first step that fails. Two fixed shapes hold
 * the sizes and title for the compact sign-in and for the full Platform.
 */
#include "shell/main_window.h"

#include "common/release.h"
#include "windowing/presence.h"

namespace velmora {
namespace {

struct Shape {
    host::Size minimum_size; // Both in logical pixels.
    host::Size size;
    std::string title;
    // Differs by shape, so that the error tells which way the change was going.
    std::string_view minimum_size_failure;
};

Shape sign_in_shape()
{
    return {{360, 500}, {460, 600}, "Secure Sign In · Zenthra", "Cannot set the secure Sign In minimum size"};
}

Shape platform_shape()
{
    return {{760, 560}, {1180, 780}, main_window_title(PLATFORM_VERSION), "Cannot restore the Platform minimum size"};
}

Result<std::shared_ptr<host::Window>> main_window(host::App& app)
{
    if (auto window = app.find_window(host::MAIN_WINDOW))
        return window;
    return fail("The main Platform window is unavailable.");
}

} // namespace

std::string main_window_title(std::string_view version)
{
    return fmt::format("{} v{}", PLATFORM_NAME, version);
}

Result<bool> show_main_platform_window(host::App& app)
{
    const auto window = TRY(main_window(app));
    TRY(bring_window_to_front(*window));
    return true;
}

Result<bool> hide_main_platform_window(host::App& app)
{
    const auto window = TRY(main_window(app));
    TRY(window->hide().context("Cannot hide the Platform window during direct product launch"));
    return true;
}

Result<bool> set_direct_launch_auth_window(host::App& app, bool enabled)
{
    const auto window = TRY(main_window(app));
    const auto shape = enabled ? sign_in_shape() : platform_shape();
    // The minimum goes first: the Platform's minimum width of 760 would stand in the way of the
    // sign-in's width of 460. A failure in a later step leaves the earlier ones in effect.
    TRY(window->set_minimum_size(shape.minimum_size).context("{}", shape.minimum_size_failure));
    TRY(window->set_inner_size(shape.size, host::Pixels::Logical).context("Cannot size the secure Sign In window"));
    // Has to wait for the new size, as the centred position depends on it.
    TRY(window->center().context("Cannot center the secure Sign In window"));
    TRY(window->set_title(shape.title).context("Cannot update the Platform window title"));
    return true;
}

} // namespace velmora
