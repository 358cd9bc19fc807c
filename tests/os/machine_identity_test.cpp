/*
 * Runs the probe in mount namespaces where a file of the test's choosing lies over the machine id,
 * and compares its answers. The fixture's ask makes one such run, and the tests vary the machine
 * id and the user between runs. Text sealed in one run is handed to another, which shows which
 * computers and users can open it.
 */
#include "common/text.h"
#include "os/process.h"
#include "support/sandbox.h"

namespace velmora::os {
namespace {

constexpr std::string_view ONE_COMPUTER = "0123456789abcdef0123456789abcdef\n";
constexpr std::string_view ANOTHER_COMPUTER = "fedcba9876543210fedcba9876543210\n";

class MachineIdentity : public Sandbox {
protected:
    void SetUp() override
    {
        // Tries the kind of bind that ask needs on a command that does nothing, so that a refusal
        // skips the tests.
        if (!must(run_and_capture({"bwrap", "--dev-bind", "/", "/", "true"})).succeeded)
            GTEST_SKIP() << "This system allows no mount namespace.";
    }

    // What the probe answers to that user on a computer with that machine id.
    std::string ask(std::string_view machine_id, std::string_view user, const CommandLine& request) const
    {
        const auto id_file = home() / "machine-id";
        put_file(id_file, machine_id);
        // A user is only a HOME here, as the uid stays the same. The whole file system stays
        // bound, so what one run stores there is found by the next.
        CommandLine command{"bwrap", "--dev-bind", "/", "/", "--setenv", "HOME", home() / user};
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            if (const auto real = resolve_path(path))
                command.insert(command.end(), {"--ro-bind", id_file, *real});
        }
        command.emplace_back(MACHINE_PROBE);
        command.insert(command.end(), request.begin(), request.end());
        const auto output = must(run_and_capture(command));
        // The probe prints an error's text and still exits with 0, so a failed open comes back as
        // an answer to compare.
        EXPECT_TRUE(output.succeeded);
        return output.standard_output;
    }
};

TEST_F(MachineIdentity, IsSharedByTheUsersOfOneComputerAndByNoOtherComputer)
{
    if (!path_exists("/etc/machine-id"))
        GTEST_SKIP() << "There is no machine id to lay another over.";

    const auto id = ask(ONE_COMPUTER, "ada", {"id"});
    EXPECT_TRUE(is_hex(id, 32));
    // Without the trim, the constant's line break alone would make the two differ.
    EXPECT_NE(id, trim(ONE_COMPUTER));
    EXPECT_EQ(ask(ONE_COMPUTER, "ben", {"id"}), id);
    EXPECT_NE(ask(ANOTHER_COMPUTER, "ada", {"id"}), id);

    const auto sealed = ask(ONE_COMPUTER, "ada", {"seal", "secret"});
    EXPECT_EQ(ask(ONE_COMPUTER, "ben", {"open", sealed}), "secret");
    EXPECT_NE(ask(ANOTHER_COMPUTER, "ada", {"open", sealed}), "secret");
    EXPECT_EQ(ask("", "ada", {"open", sealed}), "this computer has no machine id");
}

// What an image holds before its first boot is the same on every copy, so it must not count as an id.
TEST_F(MachineIdentity, WithoutAMachineIdRestsOnAStoredRandomKey)
{
    for (const std::string_view no_id : {"", "uninitialized\n"}) {
        const auto id = ask(no_id, "ada", {"id"});
        EXPECT_TRUE(is_hex(id, 32));
        EXPECT_EQ(ask(no_id, "ada", {"id"}), id);
        EXPECT_NE(ask(no_id, "ben", {"id"}), id);

        const auto sealed = ask(no_id, "ada", {"seal", "secret"});
        EXPECT_EQ(ask(no_id, "ada", {"open", sealed}), "secret");
        EXPECT_NE(ask(no_id, "ben", {"open", sealed}), "secret");
        EXPECT_EQ(ask(ONE_COMPUTER, "ada", {"open", sealed}), "secret") << "an id that comes later locks nothing out";
    }
}

} // namespace
} // namespace velmora::os
