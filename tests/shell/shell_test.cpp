/*
 * Covers the shell from the command line to the commands that it serves: how start arguments
 * become a launch request, what a second start does to the running instance, which commands are
 * registered and how the banner prints a build record. The last test runs the start-up sequence in
 * a child process, with pipes where the logs belong.
 */
#include "diagnostics/build_identity.h"
#include "diagnostics/diagnostic_export.h"
#include "shell/banner.h"
#include "shell/command_table.h"
#include "shell/launch_request.h"
#include "shell/main_window.h"
#include "shell/setup_hook.h"
#include "storage/folders.h"
#include "support/child_process.h"
#include "support/headless_app.h"
#include "support/results.h"
#include "support/sandbox.h"
#include "windowing/presence.h"
#include "workspace/installation_status.h"
#include "workspace/preparation.h"

#include <sys/stat.h>

#include <set>

namespace velmora {
namespace {

TEST(LaunchRequests, AreReadFromTheCommandLine)
{
    // The first word is the program's name, so a lone --silent asks for nothing. Ids are
    // normalised, as " Star_Chart " becomes star-chart. The last --launch-product that has a value
    // wins, so b replaces a and the trailing flag is ignored; but an invalid last value drops the
    // request and does not fall back on a. A flag directly after --launch-product is taken as its
    // value, which loses both. Neither the form with an equals sign nor capitals are recognised.
    const std::pair<os::CommandLine, LaunchRequest> cases[] = {
        {{}, {}},
        {{"--silent"}, {}},
        {{"app", "--silent"}, {.silent = true}},
        {{"app", "--launch-product", " Star_Chart ", "--silent"}, {true, "star-chart", true}},
        {{"app", "--launch-product", "a", "--launch-product", "b", "--launch-product"}, {true, "b", false}},
        {{"app", "--launch-product", "a", "--launch-product", "../b"}, {}},
        {{"app", "--launch-product", "--silent"}, {}},
        {{"app", "--launch-product", " "}, {}},
        {{"app", "--launch-product=a", "--SILENT"}, {}},
    };
    for (const auto& [command_line, request] : cases)
        EXPECT_EQ(parse_launch_request_args(command_line), request) << testing::PrintToString(command_line);
}

TEST(SecondStart, TheSilentFlagFollowsTheLatestRequest)
{
    HeadlessApp app;
    const auto main = app.window("main");
    main->state = {.minimized = true};

    // A silent request passes the product on as an event and leaves the window hidden.
    on_second_instance(app, {"app", "--launch-product", "a", "--silent"});
    EXPECT_THAT(app.events(SHORTCUT_LAUNCH_EVENT), ElementsAre(R"({"requested":true,"productId":"a","silent":true})"));
    EXPECT_TRUE(silent_launch_flag);
    EXPECT_FALSE(main->state.visible);

    // Without a product, --silent does not keep the window hidden: the flag is cleared and the
    // window is shown, focused and restored.
    on_second_instance(app, {"app", "--silent"});
    EXPECT_FALSE(silent_launch_flag);
    EXPECT_TRUE(main->state.visible && main->state.focused && !main->state.minimized);

    // With the main window gone, a second start must leave the flag as it was. It is set by hand
    // here because the step before cleared it.
    silent_launch_flag = true;
    must(main->close());
    on_second_instance(app, {"app"});
    EXPECT_TRUE(silent_launch_flag);
    for (const auto& answer :
        {show_main_platform_window(app), hide_main_platform_window(app), set_direct_launch_auth_window(app, true)})
        EXPECT_EQ(error_of(answer), "The main Platform window is unavailable.");
}

TEST(CommandTable, IsCompleteAndServesEveryNameOfTheBanner)
{
    const auto table = command_table();
    std::set<std::string_view> names;
    // The insertion fails for a name already present, so the message names the duplicate.
    for (const auto& command : table)
        EXPECT_TRUE(names.insert(command.name).second) << command.name;
    // Both counts are exact: whoever adds or removes a command, or moves one to or from the worker
    // thread, has to change them here.
    EXPECT_EQ(names.size(), 73U);
    EXPECT_EQ(std::ranges::count(table, host::Command::Thread::Worker, &host::Command::thread), 15);
    EXPECT_THAT(names, testing::IsSupersetOf(get_build_command_registry_verification().registered_commands));
}

TEST(Banner, ShowsTheBuildRecord)
{
    const std::string rule(60, '=');
    // The fields left out show the fallbacks: the source entry prints exists=false and its hash
    // unavailable. The commands b and a keep the order given and are not sorted.
    const auto banner = console_banner({
        .package_version = "2.7.24",
        .build_profile = "production",
        .build_manifest_dir = "/s",
        .build_manifest_path = "/s/CMakeLists.txt",
        .build_manifest_exists = true,
        .source_entry_path = "/s/src/lib.cpp",
        .current_executable = "/bin/app",
        .registered_command_count = 2,
        .registered_commands = {"b", "a"},
        .build_marker = "MARK",
    });
    EXPECT_EQ(banner, "\n" + rule + "\n Velmora Desktop Platform · v2.7.24 Published Release Rollback\n" + rule + R"(
 Build marker : MARK
 Build profile: production
 Executable   : /bin/app
 Manifest dir : /s
 CMakeLists.txt: /s/CMakeLists.txt (exists=true)
 lib.cpp      : /s/src/lib.cpp (exists=false)
 lib.cpp SHA256: unavailable
 Commands     : 2
   - b
   - a
 Verification command registered: false
)" + rule + "\n\n");
}

using Workspace = Sandbox;

// Most commands log on the main thread, which a wait for a pipe's other end would freeze with the whole window.
TEST_F(Workspace, PipesInPlaceOfLogsHoldUpNeitherTheStartNorAnAnswer)
{
    const auto logs = programdata_root() / "Logs";
    must(make_folders(logs));
    // The pipes have no reader, so a plain blocking open for writing would never return.
    for (const auto* log : {"installation.log", "runtime-cache-lifecycle.jsonl"})
        ASSERT_EQ(mkfifo((logs / log).c_str(), 0600), 0);

    // A separate process keeps a blocked call from hanging the test itself. Expectations that fail
    // in a child do not fail the parent, so the result of succeeds_within has to be checked.
    ForkedWork start([] {
        HeadlessApp app;
        setup_hook(app);
        EXPECT_TRUE(initialize_programdata().ready);
        EXPECT_TRUE(get_programdata_status().ready);
        EXPECT_TRUE(must(get_platform_installation_status()).ready);
        must(run_protected_pipeline_diagnostics("client"));
    });
    EXPECT_TRUE(start.succeeds_within(std::chrono::seconds(30)));
}

} // namespace
} // namespace velmora
