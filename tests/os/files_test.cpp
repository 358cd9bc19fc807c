#include "os/files.h"

#include "os/folders.h"
#include "os/mapped_file.h"
#include "support/sandbox.h"

namespace velmora::os {
namespace {

using Folders = Sandbox;
using MappedFiles = Sandbox;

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
    EXPECT_FALSE(make_private_folder(home() / "link"));
    EXPECT_NE(mode_of(home() / "open"), 0700);

    for (const auto* name : {"open", "new/inner"}) {
        must(make_private_folder(home() / name));
        EXPECT_EQ(mode_of(home() / name), 0700) << name;
    }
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

} // namespace
} // namespace velmora::os
