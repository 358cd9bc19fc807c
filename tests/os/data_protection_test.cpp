#include "os/data_protection.h"

#include "common/build_settings.h"
#include "common/text.h"
#include "os/device_id.h"
#include "support/child_process.h"
#include "support/sandbox.h"

#include <csignal>
#include <future>

namespace velmora::os {
namespace {

using enum ProtectionScope;

constexpr std::string_view SECRET = "the customer's session token";

class DataProtection : public Sandbox {
protected:
    static Bytes seal(ProtectionScope scope) { return must(protect_data(scope, bytes_of(SECRET))); }

    static bool opens(ProtectionScope scope, ByteView sealed)
    {
        const auto plain = unprotect_data(scope, sealed);
        return plain && text_of(*plain) == SECRET;
    }

    Path key_file() const { return home() / ".local/share" / APP_IDENTIFIER / "data-protection.key"; }
};

TEST_F(DataProtection, OpensOnlyUnchangedAndInItsOwnScope)
{
    for (const auto& [scope, other] : {std::pair(User, Machine), std::pair(Machine, User)}) {
        const auto sealed = seal(scope);
        EXPECT_TRUE(opens(scope, sealed));
        EXPECT_THAT(text_of(sealed), Not(HasSubstr("token")));
        EXPECT_NE(sealed, seal(scope));
        EXPECT_FALSE(unprotect_data(other, sealed));

        for (size_t i = 0; i < sealed.size(); ++i) {
            auto altered = sealed;
            altered[i] ^= 1;
            EXPECT_FALSE(unprotect_data(scope, altered)) << "byte " << i;
            EXPECT_FALSE(unprotect_data(scope, ByteView(sealed).first(i))) << i << " bytes";
        }
    }
}

TEST_F(DataProtection, AnotherUserOpensNothingOfTheUserScope)
{
    const auto sealed = seal(User);
    EXPECT_EQ(mode_of(key_file()), 0600);

    set_environment("HOME", home() / "other");
    EXPECT_FALSE(unprotect_data(User, sealed));
    EXPECT_FALSE(path_exists(home() / "other")) << "opening makes no key";
    EXPECT_TRUE(opens(User, seal(User)));
    EXPECT_FALSE(unprotect_data(User, sealed));
}

TEST_F(DataProtection, FirstCallsAtOnceAgreeOnOneKey)
{
    std::vector<std::future<Bytes>> calls(8);
    for (auto& call : calls)
        call = std::async(std::launch::async, seal, User);
    for (auto& call : calls)
        EXPECT_TRUE(opens(User, call.get()));
    EXPECT_THAT(must(list_folder(key_file().parent_path())), ElementsAre(key_file()));
}

TEST_F(DataProtection, ADamagedKeyIsReportedAndKept)
{
    put_file(key_file(), "short");
    EXPECT_THAT(error_of(protect_data(User, bytes_of(SECRET))), EndsWith("is damaged"));
    EXPECT_EQ(must(read_file(key_file())), "short");
}

TEST_F(DataProtection, TheDeviceIdDoesNotGiveAwayTheMachineId)
{
    EXPECT_TRUE(is_hex(local_device_id(), 32));
    EXPECT_NE(local_device_id(), trim(read_file("/etc/machine-id").value_or("")));
}

// A real keyring on a session bus of its own, which starts no service by itself.
class Keyring : public DataProtection {
protected:
    Keyring()
    {
        put_file(home() / "bus.conf",
            fmt::format(R"(<busconfig><listen>unix:path={}/bus</listen>
            <policy context="default"><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
            </busconfig>)",
                home().string()));
        bus_.emplace(CommandLine{"dbus-daemon", "--config-file", home() / "bus.conf", "--print-address", "--nofork"});
        set_environment("DBUS_SESSION_BUS_ADDRESS", bus_->read_line());
        set_environment("GNOME_KEYRING_CONTROL", std::nullopt);
    }

    void start_unlocked()
    {
        daemon.reset();
        daemon.emplace(CommandLine{"gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"});
        daemon->write("keyring password");
        daemon->close_input();
        ASSERT_TRUE(eventually([] {
            return ask("/org/freedesktop/secrets/aliases/default", "org.freedesktop.DBus.Properties.Get",
                {"string:org.freedesktop.Secret.Collection", "string:Locked"})
                .contains("false");
        }));
    }

    static void lock()
    {
        ask("/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
            {"array:objpath:/org/freedesktop/secrets/collection/login"});
    }

private:
    static std::string ask(const std::string& object, const std::string& method, const CommandLine& arguments)
    {
        CommandLine command{"dbus-send", "--print-reply", "--dest=org.freedesktop.secrets", object, method};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return must(run_and_capture(command)).standard_output;
    }

    std::optional<ChildProcess> bus_;

protected:
    std::optional<ChildProcess> daemon;
};

TEST_F(Keyring, HoldsTheKeyOnceItIsThere)
{
    const auto sealed_before = seal(User);
    start_unlocked();
    EXPECT_TRUE(opens(User, sealed_before)) << "the blob names the key file";

    must(remove_if_present(key_file()));
    const auto first = seal(User);
    const auto second = seal(User);
    EXPECT_FALSE(path_exists(key_file()));
    EXPECT_TRUE(opens(User, first));
    EXPECT_TRUE(opens(User, second));
}

TEST_F(Keyring, ALockedOneIsPassedOverAndKeepsItsKey)
{
    start_unlocked();
    const auto sealed_by_keyring = seal(User);

    lock();
    EXPECT_EQ(error_of(unprotect_data(User, sealed_by_keyring)), "no keyring is unlocked");
    const auto sealed_by_file = seal(User);
    EXPECT_TRUE(path_exists(key_file()));

    start_unlocked();
    EXPECT_TRUE(opens(User, sealed_by_keyring));
    EXPECT_TRUE(opens(User, sealed_by_file));
}

TEST_F(Keyring, OneThatHangsIsGivenUp)
{
    start_unlocked();
    daemon->signal(SIGSTOP);
    EXPECT_TRUE(opens(User, seal(User)));
    EXPECT_TRUE(path_exists(key_file()));
}

} // namespace
} // namespace velmora::os
