/*
 * Writes a shortcut file, reads it back and has the desktop's own tools check and launch it, so
 * that the writer and the reader cannot merely agree with each other. A second test feeds
 * hand-written files to the reader alone.
 */
#include "os/shortcut_file.h"

#include "common/text.h"
#include "os/process.h"
#include "support/sandbox.h"

namespace velmora::os {
namespace {

using ShortcutFile = Sandbox;

TEST_F(ShortcutFile, TheDesktopRunsExactlyTheWordsThatWereWritten)
{
    const std::string program = R"(my "odd" $program\`)";
    provide_program(program, R"(printf '%s|' "$PWD" "$@" > "$HOME/words.tmp" && mv "$HOME/words.tmp" "$HOME/words")");
    // Unescaped, the line breaks in the name would add a second Exec key and another group. Its
    // last two characters are a backslash and an n, which must not come back as a line break.
    const Shortcut shortcut{
        .name = " Two\nExec=/bin/false\n[Other]\\n",
        .target = home() / "bin" / program,
        .arguments = {"--plain", "", "two words", "100%f", "$(id) `id` \\\" ';", "line\nbreak", "--not plain"},
        .working_folder = home() / "bin",
        .icon = home() / "icon.svg",
        .product = "odd",
    };
    const auto file = home() / "odd.desktop";
    put_file(file, encode_shortcut(shortcut));

    EXPECT_EQ(read_shortcut(file), shortcut);
    const auto validation = must(run_and_capture({"desktop-file-validate", file}));
    EXPECT_TRUE(validation.succeeded) << validation.standard_output;
    ASSERT_TRUE(must(run_and_capture({"gio", "launch", file})).succeeded);
    ASSERT_TRUE(eventually([&] { return is_file(home() / "words"); }));
    EXPECT_EQ(must(read_file(home() / "words")),
        shortcut.working_folder.string() + "|" + join(shortcut.arguments, "|") + "|");
}

TEST_F(ShortcutFile, ReadsTheCommandOfTheMainGroupOrNone)
{
    // A lone "|" means an empty target and no arguments: an open quote or a field code drops the
    // whole command, /bin/app included, while the read itself still succeeds.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Exec = /bin/app  --flag \"a b\"\r\n[Desktop Action x]\nExec=/bin/other", "/bin/app|--flag|a b"},
        {"Exec=/bin/app \"open", "|"},
        {"Exec=/bin/app %U", "|"},
        {"Exec=/bin/app %", "|"},
        {"Name=No command", "|"},
    };
    for (const auto& [lines, words] : cases) {
        put_file(home() / "a.desktop", fmt::format("# Comment\n[Desktop Entry]\nType=Application\n{}\n", lines));
        const auto shortcut = read_shortcut(home() / "a.desktop").value();
        EXPECT_EQ(shortcut.target.string() + "|" + join(shortcut.arguments, "|"), words) << lines;
    }
}

} // namespace
} // namespace velmora::os
