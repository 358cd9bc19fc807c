#include "diagnostics/path_mask.h"

#include "json/json.h"
#include "support/results.h"

namespace velmora {
namespace {

struct MaskCase {
    std::string_view workspace;
    std::string_view home;
    std::string_view text;
    std::string_view masked;
};

void expect_masks(std::initializer_list<MaskCase> cases)
{
    for (const auto& [workspace, home, text, masked] : cases)
        EXPECT_EQ(LocalPathMask(workspace, home).text(text), masked) << workspace << " " << home << ": " << text;
}

constexpr std::string_view WORKSPACE = "/home/ann/.local/share/Velmora";
constexpr std::string_view HOME = "/home/ann";

TEST(PathMask, TakesOnlyAWholeFolder)
{
    expect_masks({
        {WORKSPACE, HOME, "", ""},
        {WORKSPACE, HOME, "/home/ann", "~"},
        {WORKSPACE, HOME, "at /home/ann/Downloads/a.zip.", "at ~/Downloads/a.zip."},
        {WORKSPACE, HOME, "Saved in /home/ann. Kept in /home/ann/.local/share/Velmora...",
            "Saved in ~. Kept in [LOCAL PLATFORM DATA]..."},
        {WORKSPACE, HOME, R"({"path":"/home/ann","to":'/home/ann/x'}:/home/ann;(/home/ann))",
            R"({"path":"~","to":'~/x'}:~;(~))"},
        {WORKSPACE, HOME, "/home/anna /home/ann.old /home/ann-2 /home/ann_b /home/anné",
            "/home/anna /home/ann.old /home/ann-2 /home/ann_b /home/anné"},
        {WORKSPACE, HOME, "/srv/home/ann/x backup/home/ann /home/ann/home/ann",
            "/srv/home/ann/x backup/home/ann ~/home/ann"},
        {WORKSPACE, HOME, "file:///home/ann/x //home/ann", "file://~/x /~"},
    });
}

TEST(PathMask, TakesTheLongerFolderFirst)
{
    expect_masks({
        {WORKSPACE, HOME, "/home/ann/.local/share/Velmora/Logs/a.log", "[LOCAL PLATFORM DATA]/Logs/a.log"},
        {WORKSPACE, HOME, "/home/ann/.local/share/Velmora", "[LOCAL PLATFORM DATA]"},
        {WORKSPACE, HOME, "/home/ann/.local/share/Velmora-old/a", "~/.local/share/Velmora-old/a"},
        {"/srv/Velmora", "/srv/Velmora/home", "/srv/Velmora/home/a /srv/Velmora/a", "~/a [LOCAL PLATFORM DATA]/a"},
        {"/home/ann/.local/share/Velmora/", "/home/ann//", "/home/ann/.local/share/Velmora/a /home/ann/a",
            "[LOCAL PLATFORM DATA]/a ~/a"},
    });
}

// A log line may carry a document as text, which may carry another: each level escapes the folder once more.
TEST(PathMask, TakesAFolderHoweverOftenItWasEscaped)
{
    const auto nested = [](std::string text, int depth) {
        for (int level = 0; level < depth; ++level)
            text = json::compact(json::Object{{"detail", text}});
        return text;
    };
    for (const std::string home : {R"(/home/Ann "A" Lee)", R"(/home/ann\x)", "/home/ann\tb"}) {
        const LocalPathMask mask(home + "/.local/share/Velmora", home);
        // Escaped, a control character before a folder ends in a letter or a digit.
        const auto text =
            fmt::format("{0}/a {0}/.local/share/Velmora/Logs {0}x failed:\n{0}/Desktop/a.lnk\t{0}\x1b{0}/b", home);
        const auto masked = fmt::format("~/a [LOCAL PLATFORM DATA]/Logs {}x failed:\n~/Desktop/a.lnk\t~\x1b~/b", home);
        for (int depth = 0; depth <= 6; ++depth)
            EXPECT_EQ(mask.text(nested(text, depth)), nested(masked, depth)) << home << " " << depth;
    }
}

TEST(PathMask, LeavesWhatNamesNoFolder)
{
    expect_masks({
        {"/var/lib/Velmora", "/", "/var/lib/Velmora/Logs /home/ann /", "[LOCAL PLATFORM DATA]/Logs /home/ann /"},
        {"/var/lib/Velmora", "", "/var/lib/Velmora /home/ann", "[LOCAL PLATFORM DATA] /home/ann"},
        {"", "ann", "ann/x /ann", "ann/x /ann"},
    });
    const json::Value document = json::Object{{"/home/ann/a", json::Array{"/home/ann", 7, nullptr}}};
    EXPECT_EQ(LocalPathMask().document(document), document);
    EXPECT_EQ(LocalPathMask().text("/home/ann"), "/home/ann");
    EXPECT_EQ(LocalPathMask(WORKSPACE, HOME).document(document), (json::Object{{"~/a", json::Array{"~", 7, nullptr}}}));
}

} // namespace
} // namespace velmora
