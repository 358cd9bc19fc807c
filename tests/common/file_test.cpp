/*
 * Fixes how the file helpers behave at the edges, using real files in a sandbox home. The tests
 * cover the cause that a failure reports, how far a removal reaches, how links are classed and
 * when a path lies inside a folder.
 */
#include "common/file.h"

#include "support/sandbox.h"

namespace velmora {
namespace {

using Files = Sandbox;

TEST_F(Files, FailuresCarryTheSystemsCause)
{
    EXPECT_EQ(error_of(read_file(home() / "missing")), "No such file or directory (os error 2)");
    EXPECT_EQ(error_of(read_file(home())), "Is a directory (os error 21)");
    // This device refuses data as a full disk does.
    EXPECT_EQ(error_of(write_file("/dev/full", "x")), "No space left on device (os error 28)");

    put_file(home() / "latin1", "caf\xe9");
    EXPECT_EQ(error_of(read_text_file(home() / "latin1")), "stream did not contain valid UTF-8");
    // The name has a null byte after "latin1". Cut off there, it would open the file that exists,
    // so it must be refused.
    EXPECT_FALSE(read_file(home() / std::string("latin1\0.json", 12)));
    EXPECT_FALSE(make_folders(home() / "latin1"));
}

TEST_F(Files, RemovalTakesOnlyWhatWasNamed)
{
    put_file(home() / "kept/file", "x");
    must(make_folders(home() / "tree/empty"));
    // Removing the tree must delete this link without following it into the kept folder.
    std::filesystem::create_directory_symlink(home() / "kept", home() / "tree/link");

    must(remove_if_present(home() / "missing"));
    EXPECT_FALSE(remove_if_present(home() / "tree/empty"));
    must(remove_tree(home() / "tree"));

    EXPECT_THAT(must(list_folder(home())), ElementsAre(home() / "kept"));
    EXPECT_TRUE(is_file(home() / "kept/file"));
}

TEST_F(Files, ALinkIsNeitherWhatItLeadsToNorNothing)
{
    put_file(home() / "folder/file", "x");
    std::filesystem::create_symlink("folder", home() / "to-folder");
    std::filesystem::create_symlink("folder/file", home() / "to-file");
    // This link leads to itself and cannot be resolved, yet its place is taken.
    std::filesystem::create_symlink("loop", home() / "loop");

    EXPECT_TRUE(is_real_folder(home() / "folder") && is_real_file(home() / "folder/file"));
    for (const auto& link : {home() / "to-folder", home() / "to-file", home() / "loop"})
        EXPECT_TRUE(is_link(link) && !is_real_folder(link) && !is_real_file(link) && !is_vacant(link)) << link;
    EXPECT_TRUE(is_vacant(home() / "missing"));
    // The lookup fails in the loop, and not knowing is different from being vacant.
    EXPECT_FALSE(is_vacant(home() / "loop/unknown"));
}

TEST_F(Files, InsideIsDecidedByWholeNamesOfTheResolvedFolder)
{
    put_file(home() / "app-data/deep/file", "x");
    must(make_folders(home() / "app"));
    std::filesystem::create_symlink("app-data", home() / "link");
    const auto file = must(resolve_path(home() / "app-data/deep/file"));

    // A trailing slash, a link and ".." are resolved before the comparison; "app/.." is the home
    // folder itself.
    for (const auto* folder : {"app-data", "app-data/", "link", "app/.."})
        EXPECT_TRUE(lies_inside(file, home() / folder)) << folder;
    // "app" begins the text "app-data" but is another folder name.
    for (const auto* folder : {"app", "missing"})
        EXPECT_FALSE(lies_inside(file, home() / folder)) << folder;
    EXPECT_FALSE(lies_inside(must(resolve_path(home())), home() / "app"));
}

} // namespace
} // namespace velmora
