#include "os/files.h"

#include "os/folders.h"
#include "os/mapped_file.h"
#include "support/child_process.h"
#include "support/sandbox.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace velmora::os {
namespace {

using Folders = Sandbox;
using MappedFiles = Sandbox;
using RegularFiles = Sandbox;

TEST_F(Folders, FollowTheUsersSettings)
{
    set_environment("PROGRAMDATA", "");
    set_environment("XDG_CACHE_HOME", "relative");
    EXPECT_EQ(program_data_folder(), home() / ".local/share");
    EXPECT_EQ(must(cache_folder()), home() / ".cache");
    EXPECT_EQ(must(downloads_folder()), home() / "Downloads");

    set_environment("XDG_CONFIG_HOME", home() / "settings");
    put_file(home() / "settings/user-dirs.dirs",
        "# XDG_DESKTOP_DIR=\"/no\"\nXDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\nXDG_DOWNLOAD_DIR=\"/srv/in\"\n");
    EXPECT_EQ(must(desktop_folder()), home() / "My \"Desk\"");
    EXPECT_EQ(must(downloads_folder()), "/srv/in");
}

TEST_F(Folders, APrivateOneIsClosedToOthersAndIsNoLink)
{
    must(make_folders(home() / "open"));
    std::filesystem::create_directory_symlink(home() / "open", home() / "link");
    EXPECT_FALSE(take_private_folder(home() / "link"));
    EXPECT_NE(mode_of(home() / "open"), 0700);

    for (const auto* name : {"open", "new/inner"}) {
        must(take_private_folder(home() / name));
        EXPECT_EQ(mode_of(home() / name), 0700) << name;
    }
}

TEST_F(Folders, BaseOnesAreMadeForTheUserAloneWhateverTheUmaskWhenAskedFor)
{
    namespace fs = std::filesystem;
    set_environment("PROGRAMDATA", std::nullopt);
    set_environment("XDG_CONFIG_HOME", home() / "new/settings");
    fs::permissions(home(), static_cast<fs::perms>(0755));
    // Each makes its base folder and what is missing above it; the folder of ours below keeps the umask's mode.
    const std::tuple<const char*, std::function<Path()>, std::vector<Path>> cases[] = {
        {"configuration", [] { return must(config_folder(Missing::Make)); }, {"new", "new/settings"}},
        {"cache", [] { return must(cache_folder(Missing::Make)); }, {".cache"}},
        {"workspace", [] { return program_data_folder(); }, {".local", ".local/share"}},
    };
    for (const auto& [base, make, made] : cases) {
        const auto earlier_mask = umask(002);
        const auto folder = make();
        const auto ours = make_folders(folder / "ours");
        umask(earlier_mask);
        must(ours);
        for (const auto& each : made)
            EXPECT_EQ(mode_of(home() / each), 0700) << base << ": " << each;
        EXPECT_EQ(mode_of(folder / "ours"), 0775) << base;
    }
    EXPECT_EQ(mode_of(home()), 0755);

    // Where we only look, nothing is made.
    set_environment("XDG_DATA_HOME", home() / "elsewhere");
    EXPECT_EQ(must(data_folder()), home() / "elsewhere");
    EXPECT_FALSE(path_exists(home() / "elsewhere"));
}

// As `setfacl -m u:<another>:rwx` would, in the system's own form of the list: entries of a tag, rights and an id.
bool give_another_user_write_access(const Path& folder)
{
    struct Entry {
        uint16_t tag;
        uint16_t rights;
        uint32_t id;
    };
    constexpr uint32_t ANYONE = UINT32_MAX;
    const uint32_t version = 2;
    const Entry entries[] = {
        {0x01, 7, ANYONE}, {0x02, 7, geteuid() + 1}, {0x04, 5, ANYONE}, {0x10, 7, ANYONE}, {0x20, 5, ANYONE}};
    std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return setxattr(folder.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}

// Whether a folder that its group may change is open to others depends on who else is in the group: the lists of users
// and groups are replaced by small ones in a namespace of the test's own.
TEST_F(Folders, ThatTheirGroupMayChangeAreOpenToOthersUnlessTheGroupHoldsTheUserAlone)
{
    // The folders above the test's own are judged too, and in the user namespace that lets anyone else mount, root's
    // read as another user's.
    if (geteuid() != 0)
        GTEST_SKIP() << "Only root can replace the lists of users and groups where root's folders read as root's.";
    const auto folder = home() / "shared";
    must(make_folders(folder));
    std::filesystem::permissions(folder, static_cast<std::filesystem::perms>(0775));
    const auto user = geteuid();
    const auto group = getegid();
    const auto entry = [&](const char* name, uid_t id, gid_t primary) {
        return fmt::format("{}:x:{}:{}::/home/{}:/bin/sh\n", name, id, primary, name);
    };
    const auto customer = entry("customer", user, group);
    const auto own_group = fmt::format("customer:x:{}:\n", group);
    const std::tuple<const char*, std::string, std::string, bool> cases[] = {
        {"their own", customer, own_group, false},
        {"with a member listed", customer, fmt::format("customer:x:{}:guest\n", group), true},
        {"another user's primary group too", customer + entry("guest", user + 1, group), own_group, true},
        {"named otherwise", customer, fmt::format("staff:x:{}:\n", group), true},
        {"not their primary group", entry("customer", user, group + 1), own_group, true},
    };
    const auto lists = home() / "lists";
    on_small_disk(lists, MIB, [&] {
        for (const auto* name : {"passwd", "group"}) {
            put_file(lists / name, "");
            const auto system_list = Path("/etc") / name;
            ASSERT_EQ(mount((lists / name).c_str(), system_list.c_str(), nullptr, MS_BIND, nullptr), 0) << name;
        }
        for (const auto& [which, users, groups, open] : cases) {
            // In place, so that what is mounted over the system's lists changes too.
            must(write_file(lists / "passwd", users));
            must(write_file(lists / "group", groups));
            EXPECT_EQ(folder_others_can_change(folder), open ? std::optional(folder) : std::nullopt) << which;
        }

        // Their own group, but the folder's access list lets another user write too: the group's bits show only the
        // most that the list allows anyone.
        must(write_file(lists / "passwd", customer));
        must(write_file(lists / "group", own_group));
        if (!give_another_user_write_access(folder))
            GTEST_SKIP() << "This file system keeps no access lists.";
        EXPECT_EQ(mode_of(folder), 0775);
        EXPECT_EQ(folder_others_can_change(folder), folder);
    });
}

std::string outcome(Result<File> file)
{
    if (!file)
        return file.error().text;
    return read_file(*file).value_or("written");
}

TEST_F(RegularFiles, AreTheNameItselfAndNeverWaitForAPipe)
{
    const auto at = [&](const char* name) { return home() / name; };
    put_file(at("file"), "mine");
    put_file(at("elsewhere"), "theirs");
    std::filesystem::create_symlink(at("elsewhere"), at("link"));
    std::filesystem::create_symlink(at("nowhere"), at("dangling"));
    must(make_folders(at("folder")));
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);

    constexpr auto LINK = "Too many levels of symbolic links (os error 40)";
    constexpr auto NOT_REGULAR = "Invalid argument (os error 22)";
    constexpr auto EXISTS = "File exists (os error 17)";
    // What is there: read, appended to, created new.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"file", "mine", "written", EXISTS},
        {"link", LINK, LINK, EXISTS},
        {"dangling", LINK, LINK, EXISTS},
        {"folder", NOT_REGULAR, "Is a directory (os error 21)", EXISTS},
        {"pipe", NOT_REGULAR, "No such device or address (os error 6)", EXISTS},
        {"missing", "No such file or directory (os error 2)", "written", "written"},
    };
    ForkedWork opening([&] {
        for (const auto& [name, read, append, create] : cases) {
            EXPECT_EQ(outcome(open_regular_file(at(name))), read) << name;
            EXPECT_EQ(outcome(append_to_regular_file(at(name))), append) << name;
            best_effort(remove_if_present(at("missing")));
            EXPECT_EQ(outcome(create_new_file(at(name), Access::Shared)), create) << name;
        }
    });
    EXPECT_TRUE(opening.succeeds_within(std::chrono::seconds(10)));
    EXPECT_EQ(must(read_file(at("elsewhere"))), "theirs");
    EXPECT_FALSE(path_exists(at("nowhere")));
}

TEST_F(MappedFiles, ShowOnlyTheRegularFileOfTheName)
{
    put_file(home() / "installer", "bytes");
    put_file(home() / "empty", "");
    std::filesystem::create_symlink(home() / "installer", home() / "link");
    const std::pair<const char*, const char*> cases[] = {
        {"installer", "bytes"},
        {"empty", ""},
        {"link", "Too many levels of symbolic links (os error 40)"},
        {".", "Invalid argument (os error 22)"},
        {"missing", "No such file or directory (os error 2)"},
    };
    for (const auto& [name, bytes_or_error] : cases) {
        const auto mapped = MappedFile::open(home() / name);
        EXPECT_EQ(mapped ? std::string(text_of(mapped->bytes())) : mapped.error().text, bytes_or_error) << name;
    }
}

TEST_F(MappedFiles, TellWhetherOnlyTheirOwnerCanChangeThem)
{
    namespace fs = std::filesystem;
    const auto file = home() / "installer";
    const auto writable_by = [&](fs::perms others) {
        return [&, others] {
            fs::permissions(file, others, fs::perm_options::add);
            return file;
        };
    };
    const std::tuple<const char*, std::function<Path()>, bool> cases[] = {
        {"own", [&] { return file; }, true},
        {"group may write", writable_by(fs::perms::group_write), false},
        {"others may write", writable_by(fs::perms::others_write), false},
        {"second name",
            [&] {
                fs::create_hard_link(file, home() / "elsewhere");
                return file;
            },
            false},
        // Someone else's: a copy handed to another user, or, without the right to do that, a file of the system.
        {"another's", [&] { return chown(file.c_str(), geteuid() + 1, getegid()) == 0 ? file : Path("/etc/passwd"); },
            false},
    };
    for (const auto& [what, prepare, only_owner] : cases) {
        must(remove_if_present(home() / "elsewhere"));
        put_file(file, "bytes");
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(must(MappedFile::open(prepare())).only_owner_can_change(), only_owner) << what;
    }
}

} // namespace
} // namespace velmora::os
