/*
 * Starts real child processes, mostly small shell scripts, and checks what reaches them and what
 * remains of them: arguments, environment variables and the process entry.
 */
#include "os/process.h"

#include "common/text.h"
#include "support/sandbox.h"

namespace velmora::os {
namespace {

using Process = Sandbox;

TEST_F(Process, ArgumentsArriveAsPlainData)
{
    // Whoever runs the tests may have folders on PATH that they cannot search, where the answer is "Permission denied".
    set_environment("PATH", "/usr/bin:/bin");
    // printf repeats its format for each argument, so the brackets show where each one ends, even
    // the empty one. The exit code 3 shows that output is kept when a program fails.
    provide_program("report", "printf '[%s]' \"$@\"; exit 3");
    const auto output = must(run_and_capture({"report", "a b", "$(id)", ""}));
    EXPECT_EQ(output.standard_output, "[a b][$(id)][]");
    EXPECT_FALSE(output.succeeded);

    EXPECT_TRUE(must(run_and_capture({"true"})).succeeded);
    EXPECT_EQ(error_of(run_and_capture({"no-such-program"})), "No such file or directory (os error 2)");
}

TEST_F(Process, AChildInheritsTheUsersVariablesButNotOurOwn)
{
    setenv("VELMORA_USERS_CHOICE", "0", 1);
    set_own_environment_variable("VELMORA_USERS_CHOICE", "1");
    set_own_environment_variable("VELMORA_OUR_CHOICE", "1");
    EXPECT_STREQ(std::getenv("VELMORA_USERS_CHOICE"), "0");
    EXPECT_STREQ(std::getenv("VELMORA_OUR_CHOICE"), "1");

    // The form with "-unset" prints that word only if the variable is missing, not if it is empty.
    const auto seen =
        must(run_and_capture({"sh", "-c", "printf '%s %s' \"$VELMORA_USERS_CHOICE\" \"${VELMORA_OUR_CHOICE-unset}\""}));
    EXPECT_EQ(seen.standard_output, "0 unset");
    unsetenv("VELMORA_USERS_CHOICE");
    unsetenv("VELMORA_OUR_CHOICE");
}

TEST_F(Process, ADetachedChildLeavesNoZombie)
{
    // The rename makes the file appear with the pid already in it, as the test waits only for its
    // name.
    provide_program("xdg-open", "echo $$ > \"$1.new\" && mv \"$1.new\" \"$1\"");
    must(open_with_default_program(home() / "pid"));

    ASSERT_TRUE(eventually([&] { return is_file(home() / "pid"); }));
    const auto entry = Path("/proc") / trim(must(read_file(home() / "pid")));
    // A zombie keeps its entry in /proc until it is reaped.
    EXPECT_TRUE(eventually([&] { return !path_exists(entry); }));
}

} // namespace
} // namespace velmora::os
