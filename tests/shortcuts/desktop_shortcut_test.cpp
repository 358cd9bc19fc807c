/*
 * Checks desktop shortcuts from creation through repair to refusal, on a sandboxed desktop. The
 * test program itself plays the installed platform, since the fixture points ProgramFiles at its
 * folder. Most tests call ensure_product_shortcut twice or more and compare the desktop before and
 * after, because the same call creates, repairs, renames or leaves a shortcut alone, depending on
 * what it finds. Files of the customer with similar names must come through unchanged.
 */
#include "shortcuts/desktop_shortcut.h"

#include "common/text.h"
#include "json/json.h"
#include "os/folders.h"
#include "os/shortcut_file.h"
#include "shortcuts/shortcut_look.h"
#include "storage/folders.h"
#include "support/child_process.h"
#include "support/sandbox.h"

#include <sys/stat.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class DesktopShortcut : public Sandbox {
protected:
    // The member platform is declared further down but already set here, as members with
    // initialisers are built before the constructor's body runs.
    DesktopShortcut() { set_environment("ProgramFiles", platform.parent_path()); }

    std::vector<std::string> desktop_names() const
    {
        // A desktop folder that does not exist yet gives an empty list and no failure.
        std::vector<std::string> names;
        for (const auto& path : list_folder(desktop).value_or(std::vector<Path>()))
            names.push_back(path.filename());
        return names;
    }

    const Path platform = must(os::current_executable());
    const Path desktop = home() / "Desktop";
};

TEST_F(DesktopShortcut, IsCreatedOnceAndThenFoundValid)
{
    EXPECT_FALSE(product_shortcut_available("zenlo"));

    // The id given here, zenlo and live-zenthra all lead to one shortcut: the file carries zenlo
    // as its argument, and the other spellings find it. The file's name comes from the product
    // name, not from the id.
    const auto made = must(ensure_product_shortcut(" QZ_Live_Zenthra ", "Live Zenthra"));

    EXPECT_TRUE(made.created && !made.repaired);
    EXPECT_EQ(made.status, "Desktop shortcut created successfully.");
    EXPECT_EQ(made.shortcut_path, desktop / "Live Zenthra.desktop");
    EXPECT_THAT(must(read_file(made.shortcut_path)), HasSubstr(R"(" --launch-product "zenlo" --silent)"));
    EXPECT_EQ(os::read_shortcut(made.shortcut_path)->target, platform);
    // The icon shows the initials of the two words of the product name.
    EXPECT_THAT(must(read_file(made.icon_path)), HasSubstr(">LZ<"));
    EXPECT_TRUE(product_shortcut_available("live-zenthra"));

    const auto again = must(ensure_product_shortcut("zenlo", "Live Zenthra"));
    EXPECT_FALSE(again.created || again.repaired);
    EXPECT_EQ(again.status, "Desktop shortcut is already valid.");
}

// Shortcuts are made on the main thread, which a wait for a pipe's other end would freeze.
TEST_F(DesktopShortcut, APipeInPlaceOfTheIconKeepsNobodyWaiting)
{
    const auto icon = programdata_root() / "Shortcuts/notes/product-icon.svg";
    must(make_folders(icon.parent_path()));
    ASSERT_EQ(mkfifo(icon.c_str(), 0600), 0);

    // Made in a child process with a time limit, since a blocked open would otherwise hang the
    // whole test run.
    ForkedWork making([] { must(ensure_product_shortcut("notes", "Notes")); });
    ASSERT_TRUE(making.succeeds_within(std::chrono::seconds(10)));
    // Reading back also proves that the pipe has been replaced by a regular file with the whole
    // icon in it.
    EXPECT_EQ(must(read_file(icon)), product_icon("Notes", "notes"));
}

TEST_F(DesktopShortcut, RepairsWhatNoLongerStartsTheProduct)
{
    const Path file = must(ensure_product_shortcut("notes", "Notes")).shortcut_path;
    const auto valid = must(read_file(file));
    // This is a name that a careless replacement would use for its temporary file, so each repair
    // below must write elsewhere.
    put_file(desktop / "Notes.desktop.tmp", "the customer's own");
    // A wrong program, a changed argument and a lost execute permission. The last leaves every
    // byte as it was, so comparing the content alone would miss it.
    const std::function<void()> damages[] = {
        [&] { put_file(file, replace_all(valid, platform.native(), "/old/velmora-desktop")); },
        [&] { put_file(file, replace_all(valid, " --silent", " %U")); },
        [&] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); },
    };
    for (const auto& damage : damages) {
        damage();
        EXPECT_FALSE(product_shortcut_available("notes"));

        const auto result = must(ensure_product_shortcut("notes", "Notes"));

        EXPECT_TRUE(result.repaired && !result.created);
        EXPECT_EQ(result.status, "Desktop shortcut repaired successfully.");
        // The repair restores the exact bytes, which also gives the next damage a valid file to
        // start from.
        EXPECT_EQ(must(read_file(file)), valid);
        EXPECT_TRUE(product_shortcut_available("notes"));
        EXPECT_EQ(must(read_file(desktop / "Notes.desktop.tmp")), "the customer's own");
    }
}

TEST_F(DesktopShortcut, NeverReplacesAFileThatIsNotThisProductsShortcut)
{
    must(ensure_product_shortcut("first", "Notes"));
    put_file(desktop / "Notes (2).desktop", "my own");
    // The link leads nowhere, so a check that follows it would call the name free. It still counts
    // as taken.
    fs::create_symlink(home() / "nowhere", desktop / "Notes (3).desktop");
    put_file(desktop / "Notes (4).desktop.tmp", "my own too");

    // Notes belongs to the first product, (2) to the customer and (3) to the link, so (4) is the
    // first free name. Its .tmp neighbour does not make it taken.
    EXPECT_EQ(must(ensure_product_shortcut("second", "Notes")).shortcut_name, "Notes (4)");
    // The second call must recognise its own shortcut under the numbered name and not go on to
    // (5).
    EXPECT_FALSE(must(ensure_product_shortcut("second", "Notes")).created);

    EXPECT_TRUE(product_shortcut_available("first") && product_shortcut_available("second"));
    EXPECT_EQ(must(read_file(desktop / "Notes (2).desktop")), "my own");
    EXPECT_EQ(must(read_file(desktop / "Notes (4).desktop.tmp")), "my own too");
    // Notes, (2), (3), (4) and the .tmp file make five; a temporary file left behind would be a
    // sixth.
    EXPECT_EQ(desktop_names().size(), 5U);
}

TEST_F(DesktopShortcut, TheLongestNameStillMovesAsideForTheCustomersFile)
{
    std::string name;
    // Each character takes 4 bytes, so 56 of them are 224. With " (2).desktop" the name has 236
    // bytes, still within the 255 that a file name may have.
    for (int count = 0; count < 56; ++count)
        name += "\U0001F600";
    put_file(desktop / (name + ".desktop"), "my own");

    EXPECT_EQ(must(ensure_product_shortcut("notes", name + " and more")).shortcut_name, name + " (2)");

    EXPECT_TRUE(product_shortcut_available("notes"));
    EXPECT_EQ(must(read_file(desktop / (name + ".desktop"))), "my own");
    EXPECT_THAT(desktop_names(), testing::UnorderedElementsAre(name + ".desktop", name + " (2).desktop"));
}

TEST_F(DesktopShortcut, NoProductNameChangesWhatItRunsOrWhereItLies)
{
    // Slashes, quotes, line breaks and angle brackets do not reach the file name, and neither do
    // leading dots. A name of which nothing remains falls back on the product's id, and a long one
    // is cut to 56 characters.
    const std::pair<std::string, std::string> cases[] = {
        {"../../.config/autostart/evil", "config autostart evil"},
        {"Quote\" 100%u $(id)", "Quote 100%u $(id)"},
        {"One\nExec=/bin/false", "One Exec= bin false"},
        {"<script> & more", "script & more"},
        {" ./\t", "notes"},
        {std::string(300, 'x'), std::string(56, 'x')},
    };
    for (const auto& [product_name, name] : cases) {
        const auto result = must(ensure_product_shortcut("notes", product_name));

        // Each renaming also takes the shortcut of the name before it away.
        EXPECT_THAT(desktop_names(), ElementsAre(name + ".desktop"));
        // Read back as a launcher would, so a name that broke out of its line and added an Exec of
        // its own would show as another target or other arguments.
        const auto shortcut = os::read_shortcut(result.shortcut_path).value();
        EXPECT_EQ(shortcut.target, platform);
        EXPECT_THAT(shortcut.arguments, ElementsAre("--launch-product", "notes", "--silent"));
    }
}

TEST_F(DesktopShortcut, NeedsAValidIdAndAnInstalledPlatform)
{
    // The platform still counts as installed here, so the id alone causes the refusal.
    for (const auto* id : {"", "two words", "../up", "-notes"})
        EXPECT_EQ(
            error_of(ensure_product_shortcut(id, "Notes")), "A valid Product ID is required to create a shortcut.");
    must(ensure_product_shortcut("notes", "Notes"));

    // A folder whose name is only the beginning of the right one.
    const auto folder = platform.parent_path().string();
    // Dropping the last letter, as from /a/bin to /a/bi, leaves a text that the program's path
    // begins with but a folder that does not contain it. Comparing bare text would accept it.
    set_environment("ProgramFiles", folder.substr(0, folder.size() - 1));
    // The second variable is pointed away from the program too, so that neither of them vouches
    // for it.
    set_environment("ProgramFiles(x86)", home());

    EXPECT_FALSE(product_shortcut_available("notes"));
    EXPECT_THAT(error_of(ensure_product_shortcut("other", "Other")),
        StartsWith("Desktop shortcuts require the installed production Platform."));
    const auto log = must(read_file(programdata_root() / "Logs/shortcut-authority.jsonl"));
    // Earlier calls may have logged as well, so only the last line is taken as the refusal.
    const auto refusal = must(json::parse(split_lines(log).back()));
    EXPECT_EQ(refusal["event"], "production_executable_rejected");
    EXPECT_EQ(refusal["outcome"], "SKIPPED");
    EXPECT_THAT(desktop_names(), ElementsAre("Notes.desktop"));
}

} // namespace
} // namespace velmora
