/*
 * Follows a protected launch from the id typed by the caller to a window on decrypted files, and
 * checks what is left behind when it fails, is stopped or meets another launch. A launch first
 * takes its product's place in the coordinator, then decrypts into a folder named after the
 * session, records the session and opens the window. Tests reach between these steps by taking
 * places themselves, by holding the cache lock, or through the hooks of the fake application.
 * After a failure no run folder, session or held cache may remain.
 */
#include "runtime/launch.h"

#include "cloud/session.h"
#include "common/text.h"
#include "os/hold.h"
#include "registry/installed_layout.h"
#include "runtime/control.h"
#include "runtime/launch_coordinator.h"
#include "runtime/sessions.h"
#include "runtime_fixture.h"

#include <future>
#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Launch = Runtime;
using testing::ContainsRegex;
using testing::MatchesRegex;

TEST_F(Launch, DecryptsIntoAPrivateFolderAndOpensAWindowOnIt)
{
    // Another user who could open the cache could hold it, and so keep launches waiting.
    must(make_folders(product_runtime_cache("zenlo")));
    // The folder exists beforehand with wider permissions, so the launch has to narrow it to 0700
    // and cannot rely on creating it that way.
    std::filesystem::permissions(product_runtime_cache("zenlo"), std::filesystem::perms(0755));
    // Three spellings meet here: the record is "zenlo", the package says "live-zenthra", and the
    // caller asks for " QZ_Live_Zenthra". The result, the window label and the cache folder all
    // use the record's id.
    install("zenlo",
        current_package({
            .product_id = "live-zenthra",
            .product_name = "Zenthra",
            .files = {{"index.html", "<p>Play"}, {"lib/game.js", "play()"}},
        }));

    const auto result = must(launch(" QZ_Live_Zenthra"));

    EXPECT_THAT(json::compact(result),
        StartsWith(
            R"({"launched":true,"productId":"zenlo","productName":"Zenthra","version":"1.0.0","release":"r1",)"
            R"("windowLabel":"product-zenlo","plaintextWrittenToDisk":true,"status":"Protected product launched)"));
    const auto session = find_runtime_session("zenlo").value();
    // The id ends in an upper-case UUID of version 4, hence the fixed 4 at the start of the third
    // group.
    EXPECT_THAT(
        session.session_id, MatchesRegex("QZ-RUNTIME-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}"));
    EXPECT_EQ(must(read_file(runtime_session_files().at(0))), json::pretty(session));

    const auto& window = app.window("product-zenlo")->spec();
    EXPECT_EQ(window.title, "Zenthra");
    EXPECT_EQ(window.folder, product_runtime_cache("zenlo") / session.session_id);
    EXPECT_EQ(mode_of(window.folder), 0700U);
    EXPECT_EQ(mode_of(window.folder.parent_path()), 0700U);
    EXPECT_EQ(must(read_file(window.folder / "lib/game.js")), "play()");
    EXPECT_EQ(record_of("zenlo").runtime_state, "running");
    EXPECT_TRUE(record_of("zenlo").last_launch_at);
}

TEST_F(Launch, OfTheFirstGenerationNeedsItsContentKey)
{
    install("old", first_generation_package({.product_id = "old", .files = {{"index.html", "<p>Old"}}}));

    EXPECT_THAT(error_of(launch("old")), HasSubstr("only with its content key"));
    EXPECT_THAT(error_of(launch_installed_protected_product(app, "old", "xy")),
        StartsWith("Launch content key is not valid hexadecimal: "));
    EXPECT_FALSE(launch_installed_protected_product(app, "old", std::string(64, '0')));
    // None of the three refused launches above may leave a folder, which is also why the run after
    // the next launch is at index 0.
    EXPECT_THAT(runs_of("old"), IsEmpty());

    must(launch_installed_protected_product(app, "old", TEST_CONTENT_KEY_HEX));
    EXPECT_EQ(must(read_file(runs_of("old").at(0) / "index.html")), "<p>Old");
}

TEST_F(Launch, WithACloudGrantNeedsASignedInCustomer)
{
    install("notes");
    // Signs the customer out. The plain launch helper goes by way of a cloud grant and is refused,
    // while a launch that is handed a key does not ask for a sign-in.
    set_cloud_auth_state(std::nullopt);

    EXPECT_EQ(error_of(launch("notes")), "The Cloud session is not authenticated.");
    EXPECT_TRUE(launch_installed_protected_product(app, "notes", "the current generation ignores this"));
}

TEST_F(Launch, ThatFailsLeavesNothingAndNeverReadsAsALostSignIn)
{
    // Gives the package the id it is installed under, so that a case fails for its own fault and
    // not for a mismatch; the case with "other" bypasses this on purpose.
    const auto notes = [](PackageRecipe recipe) {
        recipe.product_id = "notes";
        return current_package(recipe);
    };
    const std::pair<std::vector<RawEntry>, std::string> cases[] = {
        {notes({.foreign_signer = true}), "Protected package was rejected: "},
        {first_generation_package(
             {.product_id = "notes", .edit = [](json::Object& contract) { contract["version"] = 1; }}),
            "^Installed product contract is invalid: invalid type: integer `1`, expected a string"},
        {current_package({.product_id = "other"}), "Decrypted Product ID does not match the requested product."},
        {notes({.files = {{"main.html", ""}}}), "Decrypted runtime does not contain an HTML entry point."},
        {notes({.files = {{"index.html", ""}, {"../Session/401.token", ""}}}), "Unsafe product package path"},
        {notes({.recipient_hex = "09" + std::string(62, '0')}), "computer"},
        {notes({}), "Cannot open the protected product window: no display"},
    };
    // The refusal is in place for all the cases, but only the last gets as far as opening a
    // window. By then its files are decrypted, so that case tests the clearing up after a late
    // failure.
    app.window_refusal = fail("no display");
    EXPECT_EQ(error_of(launch("notes")), "The protected product is not installed.");

    for (const auto& [package, error] : cases) {
        install("notes", package);

        const auto text = error_of(launch("notes"));

        EXPECT_THAT(text, ContainsRegex(error));
        // An error with one of these words would read as a lost sign-in. The unsafe path above
        // contains "Session", "401" and "token" so that a message repeating the path would be
        // caught. The text is lower-cased first, and the pattern looks for whole words.
        EXPECT_THAT(ascii_lower(text),
            Not(ContainsRegex(R"(\b(401|authentication|sign[ -]?in|session|token|unauthori[sz]ed)\b)")));
        EXPECT_THAT(runs_of("notes"), IsEmpty());
        EXPECT_THAT(must(active_runtime_sessions()), IsEmpty());
        EXPECT_EQ(record_of("notes").runtime_state, "installed");
        EXPECT_FALSE(cache_in_use("notes"));
    }
}

TEST_F(Launch, OfARunningProductBringsItsWindowToTheFront)
{
    install("notes");
    must(launch("notes"));
    auto& window = app.window("product-notes")->state;
    window.minimized = true;

    const auto again = must(launch("notes"));

    EXPECT_EQ(again.status, "Protected product is already running from its authenticated temporary runtime files.");
    // The name and release come from the product record, since nothing is decrypted a second time.
    EXPECT_EQ(again.product_name + " " + again.release, "Registered notes r9");
    EXPECT_TRUE(window.focused && !window.minimized);
    EXPECT_EQ(runs_of("notes").size(), 1U);
}

TEST_F(Launch, WhileAnotherIsUnderWayJoinsItOrIsRefused)
{
    install("notes");
    install("chart");
    // Takes the place of "notes" without launching anything, as a launch halfway through would.
    // There is no session to join yet, so a second launch is refused.
    ASSERT_TRUE(must(try_begin_launch("notes")));
    EXPECT_EQ(error_of(launch("NOTES")), "The protected product launch is already in progress.");

    must(launch("chart"));
    // "chart" is already running when its place is taken, so the caller is given an answer as if
    // the launch were its own. That answer repeats the id as typed and uses a general name.
    ASSERT_TRUE(must(try_begin_launch("chart")));
    const auto joined = must(launch("CHART"));

    EXPECT_THAT(joined.status, StartsWith("Protected product launch was already active"));
    EXPECT_EQ(joined.product_id + " " + joined.product_name, "CHART Protected Product");
    // The launch that joined must not give up the place held by the other one. The list is in
    // alphabetical order, not in order of start.
    EXPECT_THAT(must(launches_in_progress()), ElementsAre("chart", "notes"));
}

TEST_F(Launch, ForTheEndOfTheProcessNoneBeginsAndThoseUnderWayAreAwaited)
{
    install("notes");
    const auto chart = must(try_begin_launch("chart"));
    ASSERT_TRUE(chart);

    // True means that launches are still under way. They are asked to stop, not cut off, so the
    // caller repeats the question until it gets false, which here happens once end_launch is
    // called.
    EXPECT_TRUE(stop_launches());
    EXPECT_TRUE(chart->stop_requested());
    EXPECT_EQ(error_of(launch("notes")), "The Platform is closing; the protected product was not started.");
    EXPECT_THAT(runs_of("notes"), IsEmpty());

    end_launch("chart");
    EXPECT_FALSE(stop_launches());
}

// The page's Stop comes while the launch waits for the main thread to open its window.
TEST_F(Launch, StoppedBeforeItsWindowOpensOpensNoneAndTheStopSaysSo)
{
    install("notes");
    const auto chart = must(try_begin_launch("chart"));
    std::optional<SecureRuntimeStatus> stopped;
    app.before_window_opens = [&] {
        // Stops only the first launch; the hook runs again for the second one at the end, which
        // must get through.
        if (!stopped)
            stopped = must(stop_secure_runtime(app, "notes"));
    };

    EXPECT_EQ(error_of(launch("notes")), "The protected product launch was stopped.");

    // The stop already reports the product as ready although the launch it interrupted has yet to
    // return.
    EXPECT_EQ(stopped->status, "Ready to Play");
    EXPECT_FALSE(stopped->running || app.window("product-notes") || find_runtime_session("notes"));
    EXPECT_THAT(runs_of("notes"), IsEmpty());
    EXPECT_EQ(record_of("notes").runtime_state, "installed");
    EXPECT_THAT(app.events("qz-runtime-window-closed"), ElementsAre(HasSubstr(R"("reason":"platform-stop")")));
    // The stop request goes to the launch of the named product and leaves the one of "chart"
    // untouched.
    EXPECT_FALSE(chart.value().stop_requested());

    // The stop was of that launch alone.
    EXPECT_TRUE(launch("notes"));
    EXPECT_TRUE(app.window("product-notes"));
}

// A start elsewhere clears what nobody uses of the cache: a launch writes nothing there until that is over.
TEST_F(Launch, WaitsForARecoveryAtWorkOnItsProductsCache)
{
    install("notes");
    must(make_folders(product_runtime_cache("notes")));
    // The lock file lies inside the cache folder, so the folder has to be made first.
    auto recovery = must(os::hold_alone(product_runtime_cache("notes") / RUNTIME_CACHE_LOCK_NAME));

    // The launch blocks until the lock is free, so it needs a thread of its own. The checks before
    // the reset must not leave the test early: the future would be destroyed before the lock is
    // released, and its destructor waits for the launch.
    auto launched = std::async(std::launch::async, [&] { return launch("notes").has_value(); });
    EXPECT_EQ(launched.wait_for(200ms), std::future_status::timeout);
    EXPECT_THAT(runs_of("notes"), IsEmpty());

    recovery.reset();
    EXPECT_TRUE(launched.get());
    EXPECT_EQ(runs_of("notes").size(), 1U);
}

TEST_F(Launch, FromManyThreadsAtOnceDecryptsOnce)
{
    install("notes");

    std::vector<std::jthread> threads(8);
    for (auto& thread : threads)
        thread =
            std::jthread([&] { EXPECT_THAT(error_of(launch("notes")), MatchesRegex(".no error.|.*in progress.")); });
    threads.clear();

    // One window is the main one and the other belongs to the product.
    EXPECT_EQ(app.windows().size(), 2U);
    EXPECT_EQ(runs_of("notes").size(), 1U);
    EXPECT_THAT(must(launches_in_progress()), IsEmpty());
}

} // namespace
} // namespace velmora
