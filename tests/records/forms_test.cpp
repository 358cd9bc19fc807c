/*
 * Pins down how records turn into JSON and back, including the exact wording of reading faults.
 * The same texts are read in two ways: straight into a record, where a fault carries line and
 * column, and through an untyped value, where the position is gone. The tests compare complete
 * messages where they can, so a change of wording or of counting shows up here.
 */
#include "records/registry.h"
#include "records/session.h"
#include "records/update.h"
#include "records/window.h"
#include "support/results.h"

namespace velmora {
namespace {

Result<DesktopWindowSettings> settings(std::string_view text)
{
    return json::parse<DesktopWindowSettings>(text);
}

TEST(Forms, EveryMemberIsWrittenInDeclaredOrder)
{
    // Members left out of the initializer keep their defaults, and the empty coordinates are
    // written as null rather than omitted.
    const DesktopWindowSettings first_start{.width = 1100, .height = 760};
    EXPECT_EQ(json::pretty(first_start), R"({
  "alwaysOnTop": false,
  "x": null,
  "y": null,
  "width": 1100,
  "height": 760,
  "maximized": false,
  "windowMode": "normal"
})");
    EXPECT_EQ(json::compact(std::vector{LaunchRequest{true, "chess", false}}),
        R"([{"requested":true,"productId":"chess","silent":false}])");
    EXPECT_EQ(json::compact(std::optional<CloudAuthState>()), "null");
}

TEST(Forms, ObjectArrayAndParsedValueGiveTheSameRecord)
{
    const DesktopWindowSettings expected{.x = -32000, .height = 7, .maximized = true};
    for (const auto* text : {
             R"({"height":7,"Y":1,"maximized":true,"new":[{"x":1}],"new":2,"\u0078":-32000,"alwaysOnTop":false})",
             "[false, -32000, null, null, 7, true]",
             R"([false, -32000, null, null, 7, true, "normal"])",
         }) {
        EXPECT_EQ(must(settings(text)), expected) << text;
        EXPECT_EQ(must(json::from_value<DesktopWindowSettings>(must(json::parse(text)))), expected) << text;
    }
}

TEST(Forms, FaultsOfATextAreNamedAndLocated)
{
    // Columns count from 1. In {"x":null,"x":1} the second key ends at column 13, where the
    // duplicate is reported. With blanks after the key the place moves to column 12, the last
    // blank before the question mark, and the duplicate is reported ahead of that stray character.
    constexpr std::pair<std::string_view, std::string_view> CASES[] = {
        {"{}", "missing field `alwaysOnTop` at line 1 column 2"},
        {R"({"alwaysOnTop":true})", "missing field `maximized` at line 1 column 20"},
        {R"({"windowMode":null})", "invalid type: null, expected a string at line 1 column 18"},
        {R"({"x":null,"x":1})", "duplicate field `x` at line 1 column 13"},
        {R"({"x":1,"x"  ?)", "duplicate field `x` at line 1 column 12"},
        {"[true]", "invalid length 1, expected struct DesktopWindowSettings with 7 elements at line 1 column 6"},
        {"[true,]", "trailing comma at line 1 column 7"},
        {R"([true,1,2,3,4,true,"",])", "trailing comma at line 1 column 23"},
        {R"([true,1,2,3,4,true,"", 8])", "trailing characters at line 1 column 24"},
        {R"([true,1,2,3,4,true,"" 8])", "trailing characters at line 1 column 23"},
        {R"([true,1,2,3,4,true,"")", "EOF while parsing a list at line 1 column 21"},
        {"[true,1,2,3,4,true] x", "trailing characters at line 1 column 21"},
    };
    for (const auto& [text, error] : CASES)
        EXPECT_EQ(error_of(settings(text)), error);

    // Three elements are given but the message says 10, so the number is not a plain count of what
    // the text holds.
    EXPECT_THAT(error_of(json::parse<CloudAuthState>(R"([true,"Ada","ada@example.org"])")),
        StartsWith("invalid length 10, expected struct CloudAuthState with 14 elements"));
    EXPECT_THAT(error_of(json::parse<ProductPackageState>(R"({"installedCount":-1})")),
        StartsWith("invalid value: integer `-1`, expected usize"));
    EXPECT_THAT(error_of(json::parse<PlatformUpdateAuthorityManifest>(R"({"discoveryHttpStatus":null})")),
        StartsWith("invalid type: null, expected u16"));
}

TEST(Forms, FaultsOfAParsedValueHaveNoPosition)
{
    // A parsed value has already lost its repeated keys: the later "channel" wins, so the fault is
    // the type of 5 and not a duplicate field. Surplus elements also get a message of their own
    // here, where the text reader speaks of trailing characters.
    constexpr std::pair<std::string_view, std::string_view> CASES[] = {
        {"{}", "missing field `channel`"},
        {"[]", "invalid length 0, expected struct PlatformUpdateChannelRequest with 1 element"},
        {R"(["Beta",1,2])", "invalid length 3, expected fewer elements in array"},
        {R"({"channel":"Beta","channel":5})", "invalid type: integer `5`, expected a string"},
    };
    for (const auto& [text, error] : CASES)
        EXPECT_EQ(error_of(json::from_value<PlatformUpdateChannelRequest>(must(json::parse(text)))), error);
}

} // namespace
} // namespace velmora
