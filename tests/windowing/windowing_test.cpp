/*
 * Runs the window settings code on headless windows, whose state shows what was applied to them.
 * The main window and the product windows share one settings file, an array of always-on-top, x,
 * y, width, height, maximized and, once a mode was chosen, its name. Product windows write their
 * mode and geometry there, and the main window must take over only what is not a product's choice.
 * Control navigations reach the same setters through a URL.
 */
#include "storage/folders.h"
#include "support/headless_app.h"
#include "support/sandbox.h"
#include "windowing/window_modes.h"
#include "windowing/window_settings.h"

namespace velmora {
namespace {

using host::Position;
using host::Size;

class Windowing : public Sandbox {
protected:
    Windowing() { must(app.open_product_window({.label = "product-a", .size = {700, 400}})); }

    HeadlessWindow& product() { return *app.window("product-a"); }
    // True lets the navigation go on; false means that it was cancelled as a control request,
    // whether or not it changed anything.
    bool navigate(std::string_view url) { return handle_window_control_navigation(app, "product-a", url); }

    // Has to stay above main, which is bound to a window inside it.
    HeadlessApp app;
    HeadlessWindow& main = *app.window("main");
    const Path file = must(app_config_dir()) / "desktop-window.json";
};

TEST_F(Windowing, RestoresTheMainWindowWithoutWriting)
{
    // A size below the minimum is raised, so 300 x 200 becomes 650 x 500. One null coordinate
    // drops the whole position and one null dimension the whole size. The object form gives 1100 x
    // 760 and no position, although it names x and y.
    const std::tuple<std::string_view, Size, Position, bool> cases[] = {
        {"[false,-10,20,651,501,true]", {651, 501}, {-10, 20}, true},
        {"[false,10,null,300,200,false]", {650, 500}, {}, false},
        {"[false,null,null,900,null,false]", {}, {}, false},
        {R"({"alwaysOnTop":false,"x":5,"y":5})", {1100, 760}, {}, false},
    };
    for (const auto& [stored, size, position, maximized] : cases) {
        put_file(file, stored);
        main.state = {};
        apply_saved_window_settings(main);
        EXPECT_EQ(std::tuple(main.state.size, main.state.position, main.state.maximized),
            std::tuple(size, position, maximized))
            << stored;
        EXPECT_TRUE(main.state.visible && main.state.focused);
        // Even values that were corrected or ignored stay in the file as they were.
        EXPECT_EQ(must(read_file(file)), stored);
    }
}

TEST_F(Windowing, AProductsModeNeverReachesTheMainWindow)
{
    // A mode name, or always-on-top being set, is each enough to mark the file as a product's. Its
    // 820 x 700 and maximized are then dropped, while the position 10, 20 is kept.
    for (const auto* stored : {R"([false,10,20,820,700,true,"Normal"])", "[true,10,20,820,700,true]"}) {
        put_file(file, stored);
        // Set beforehand, so that applying the settings has to switch it off.
        main.state.always_on_top = true;
        apply_saved_window_settings(main);
        EXPECT_EQ(main.state.size, NORMAL_WINDOW_SIZE);
        EXPECT_FALSE(main.state.maximized || main.state.always_on_top);
        EXPECT_EQ(load_desktop_window_settings(), (DesktopWindowSettings{false, 10, 20, 1100, 760, false, "normal"}));
    }
}

TEST_F(Windowing, ClosingStoresTheGeometryAndKeepsTheChoices)
{
    put_file(file, R"([true,1,2,3,4,false,"compact"])");
    product().state.position = {30, 40};
    product().state.maximized = true;
    save_window_geometry_on_close(product());
    // Position and maximized come from the window, as does the size, with its height of 400 raised
    // to 500. Always-on-top and the mode come from the file.
    EXPECT_EQ(load_desktop_window_settings(), (DesktopWindowSettings{true, 30, 40, 700, 500, true, "compact"}));
}

TEST_F(Windowing, OnlyProductWindowsHaveModes)
{
    // Choosing a mode must also end this, as the stored settings below show.
    product().state.maximized = true;
    EXPECT_EQ(must(set_window_mode(product(), "Vertical")), "vertical");
    EXPECT_TRUE(must(set_always_on_top(product(), true)));
    // Upper case is accepted, but a leading blank is not trimmed away.
    EXPECT_EQ(error_of(set_window_mode(product(), " Compact")), "Unknown window mode:  Compact");
    EXPECT_EQ(load_desktop_window_settings(), (DesktopWindowSettings{true, 0, 0, 650, 900, false, "vertical"}));
    EXPECT_EQ(get_window_mode(product()), "vertical");
    EXPECT_TRUE(get_always_on_top(product()));

    // The window is checked before the mode, so the answer is about the window although "?" is no
    // mode either.
    EXPECT_EQ(error_of(set_window_mode(main, "?")), "Window Mode is available only inside Velmora product windows.");
    EXPECT_EQ(
        error_of(set_always_on_top(main, true)), "Always On Top is available only inside Velmora product windows.");
    // The file now says vertical and on top, yet the main window does not report a product's
    // choices as its own.
    EXPECT_EQ(get_window_mode(main), "normal");
    EXPECT_FALSE(get_always_on_top(main) || main.state.always_on_top);
}

TEST_F(Windowing, AChoiceThatCannotBeStoredIsAnError)
{
    // A folder in the file's place makes saving fail.
    must(make_folders(file));
    EXPECT_THAT(error_of(set_window_mode(product(), "compact")), StartsWith("Cannot save desktop settings: "));
    // The window has already taken the compact size when saving fails: the error concerns the
    // storing and undoes nothing.
    EXPECT_EQ(product().state.size, (Size{820, 700}));
}

TEST_F(Windowing, ControlNavigationsAreCarriedOutAndCancelled)
{
    // Scheme and host must both match exactly; http, or a host that only begins with the name, is
    // an ordinary navigation.
    EXPECT_TRUE(navigate("http://qz-window-control.local/set-window-mode?value=compact"));
    EXPECT_TRUE(navigate("https://qz-window-control.local.evil.test/set-window-mode?value=compact"));
    // The host alone decides that a navigation is cancelled. The action's name is case-sensitive,
    // so this one does nothing.
    EXPECT_FALSE(navigate("https://qz-window-control.local/SET-WINDOW-MODE?value=compact"));
    EXPECT_FALSE(navigate("https://qz-window-control.local/"));
    EXPECT_EQ(product().state.size, (Size{700, 400}));

    // Extra slashes are ignored, %63 is decoded to "c", and the first of two values wins: vertical
    // would have given 650 x 900.
    EXPECT_FALSE(navigate("https://qz-window-control.local//set-window-mode/?x=1&value=%63ompact&value=vertical"));
    EXPECT_EQ(product().state.size, (Size{820, 700}));

    // On and off alternate, so each query has to change what the one before it left.
    const std::pair<std::string, bool> switches[] = {
        {"?value=TRUE", true}, {"?value=yes", false}, {"?value=1", true}, {"", false}};
    for (const auto& [query, on_top] : switches) {
        EXPECT_FALSE(navigate("https://qz-window-control.local/set-always-on-top" + query));
        EXPECT_EQ(product().state.always_on_top, on_top) << query;
    }
}

} // namespace
} // namespace velmora
