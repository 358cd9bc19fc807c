/*
 * Covers what happens when a product's window closes: the decrypted files, the session and the
 * hold on the cache go, the page is told, and the application decides whether to stay. That
 * decision depends on whether the launch was silent, whether the main window is visible, and
 * whether another product is open or starting.
 */
#include "runtime/control.h"
#include "runtime/launch_coordinator.h"
#include "runtime/sessions.h"
#include "runtime_fixture.h"
#include "windowing/presence.h"

namespace velmora {
namespace {

class ProductWindow : public Runtime {
protected:
    // Every test in this class begins with "notes" already running.
    ProductWindow()
    {
        install("notes");
        must(launch("notes"));
    }

    void close(std::string_view label) { must(app.window(label)->close()); }
    WindowState& main() { return app.window("main")->state; }

    void expect_ended_with(const std::string& event)
    {
        // The list must hold exactly this one event, so a second announcement of the same ending
        // fails too.
        EXPECT_THAT(app.events("qz-runtime-window-closed"), ElementsAre(event));
        EXPECT_THAT(runs_of("notes"), IsEmpty());
        EXPECT_THAT(must(active_runtime_sessions()), IsEmpty());
        EXPECT_THAT(runtime_session_files(), IsEmpty());
        EXPECT_EQ(record_of("notes").runtime_state, "installed");
        EXPECT_FALSE(cache_in_use("notes"));
    }
};

TEST_F(ProductWindow, ClosedByTheCustomerTakesTheDecryptedFilesWithIt)
{
    // Shows that the cache is held while the product runs, which gives the later check for its
    // release a meaning.
    EXPECT_TRUE(cache_in_use("notes"));

    close("product-notes");

    expect_ended_with(R"({"productId":"notes","running":false,"runtimeState":"installed"})");
    EXPECT_THAT(logged("runtime-session-audit.jsonl", "event"), ElementsAre("launch", "close"));
}

TEST_F(ProductWindow, StoppedByThePlatformSaysSoOnce)
{
    EXPECT_EQ(must(stop_secure_runtime(app, "Notes")).status, "Ready to Play");

    expect_ended_with(R"({"productId":"notes","reason":"platform-stop","running":false,"runtimeState":"installed"})");
    // A stop closes the window as well, so the log has both entries while the page hears of the
    // ending once.
    EXPECT_THAT(logged("runtime-session-audit.jsonl", "event"), ElementsAre("launch", "stop", "close"));
}

TEST_F(ProductWindow, AloneObeysTheControlNavigationsOfItsPage)
{
    const auto window = app.window("product-notes");

    // The address is a command and not a place to go: asking about it carries out the command on
    // this window and refuses the navigation.
    EXPECT_FALSE(window->spec().allows_navigation("https://qz-window-control.local/set-always-on-top?value=true"));

    EXPECT_TRUE(window->state.always_on_top);
    EXPECT_FALSE(main().always_on_top);
}

TEST_F(ProductWindow, OfASilentLaunchEndsTheApplicationOnlyAsTheLastOne)
{
    install("chart");
    must(launch("chart"));
    silent_launch_flag = true;
    main().visible = false;

    // "notes" is still open, so the application stays.
    close("product-chart");
    EXPECT_FALSE(app.exit_status());

    close("product-notes");
    // The status is absent until an exit is asked for, so 0 differs from the empty one checked
    // above.
    EXPECT_EQ(app.exit_status(), 0);
    EXPECT_FALSE(main().visible);
}

TEST_F(ProductWindow, OfASilentLaunchSparesAMainWindowInUseAndAProductThatIsStarting)
{
    silent_launch_flag = true;
    // The main window is still visible, which is enough to keep the application alive.
    close("product-notes");
    EXPECT_FALSE(app.exit_status());

    must(launch("notes"));
    main().visible = false;
    // Now the main window is hidden and no product is open, and only this launch under way
    // prevents the exit.
    ASSERT_TRUE(must(try_begin_launch("chart")));
    close("product-notes");
    EXPECT_FALSE(app.exit_status());
}

TEST_F(ProductWindow, ThatWasTheOnlyOneInSightBringsTheMainWindowBack)
{
    main().visible = false;

    close("product-notes");

    EXPECT_TRUE(main().visible);
    EXPECT_FALSE(app.exit_status());
}

} // namespace
} // namespace velmora
