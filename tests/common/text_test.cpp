/*
 * Checks the helpers that read text from outside: trimming and UTF-8 repair, hex, versions,
 * product ids and package paths. Most tests are tables that put an input beside its expected
 * result or its error.
 */
#include "common/text.h"

#include "common/bytes.h"
#include "common/package_path.h"
#include "common/product_id.h"
#include "common/version.h"
#include "support/results.h"

namespace velmora {
namespace {

using namespace std::string_view_literals;
using Cases = std::initializer_list<std::pair<std::string_view, std::string_view>>;

TEST(Text, KnowsUnicodeWhiteSpace)
{
    EXPECT_EQ(trim("\u3000\t a b\u00a0\u2028\r\n"), "a b");
    EXPECT_EQ(trim("\u200bà"), "\u200bà"); // Neither is white space, though "à" ends in the byte A0.
    EXPECT_THAT(split_words(" a\u2003 bc  d "), ElementsAre("a", "bc", "d"));
    // Both line endings are dropped and an empty line is kept, but the final line break opens no
    // further line.
    EXPECT_THAT(split_lines("a\r\n\nb\n"), ElementsAre("a", "", "b"));
}

TEST(Text, ReplacesIllFormedUtf8)
{
    // Overlong forms, surrogates and values above U+10FFFF are replaced byte by byte, while the
    // cut-off start of a valid character becomes a single mark.
    for (const auto& [bytes, text] : Cases{
             {"é€😀", "é€😀"},
             {"\xc0\xaf", "\ufffd\ufffd"},
             {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},
             {"\xf4\x90\x80\x80", "\ufffd\ufffd\ufffd\ufffd"},
             {"a\xf0\x9f\x98", "a\ufffd"},
         }) {
        EXPECT_EQ(to_utf8_lossy(bytes), text);
        EXPECT_EQ(is_utf8(bytes), bytes == text) << text;
    }
}

TEST(Text, CountsCharactersNotBytes)
{
    // The four characters take 1, 2, 3 and 4 bytes. A limit of 9 counted in bytes would cut the
    // last one.
    std::string text;
    for (const char32_t code_point : U"aé€😀"sv)
        append_utf8(text, code_point);
    EXPECT_EQ(first_characters(text, 3), "aé€");
    EXPECT_EQ(first_characters(text, 9), "aé€😀");
}

TEST(Hex, ReadsEitherCaseAndWritesLower)
{
    EXPECT_EQ(to_hex(must(from_hex("00fFA5"))), "00ffa5");
    EXPECT_FALSE(from_hex("abc"));
    EXPECT_FALSE(from_hex("0g"));
    EXPECT_TRUE(is_sha256_hex(std::string(64, 'A')));
    EXPECT_FALSE(is_sha256_hex(std::string(63, 'a') + ' '));
    EXPECT_FALSE(is_sha256_hex(std::string(65, 'a')));
}

TEST(Version, StrictAndLenientReadings)
{
    for (const auto* text : {"2.7.24", " 2.7.24 ", "2.7.24-beta.1", "2.7.24+build.5", "02.007.024"})
        EXPECT_EQ(must(parse_semantic_version(text)), (Version{2, 7, 24})) << text;
    for (const std::string text : {"2.7", "2.7.24.1", "2..24", "2.7.x", "v2.7.24", "", "1.2-3.4", " x "}) {
        EXPECT_EQ(error_of(parse_semantic_version(text)), "Invalid semantic version: " + text);
        EXPECT_FALSE(is_valid_platform_version(text)) << text;
    }
    // The number is too large to store, so parsing fails, while the validity check accepts its
    // form.
    EXPECT_FALSE(parse_semantic_version("1.2.99999999999999999999"));
    EXPECT_TRUE(is_valid_platform_version("1.2.99999999999999999999"));

    // An unreadable or missing part counts as 0. Parts compare as numbers, so 9 comes before 30.
    EXPECT_EQ(version_sort_key("x.7"), (Version{0, 7, 0}));
    EXPECT_LT(version_sort_key("2.7.9.99"), version_sort_key("2.7.30"));
}

TEST(ProductId, FoldsAliasesBeforeItMakesAKey)
{
    // Underscores become hyphens before the alias is looked up, but a space does not, so that
    // spelling keeps its own key. Each other character gives one hyphen, not each byte: "é€" gives
    // two.
    for (const auto& [id, key] : Cases{
             {" LIVE_ZENTHRA ", "zenlo"},
             {"QZ-LIVE-ZENTHRA-V1", "zenlo"},
             {"live zenthra", "live-zenthra"},
             {" My_Product.v2 ", "my-product-v2"},
             {"--a--b--", "a--b"},
             {"Café€s", "caf--s"},
             {"../***", ""},
         })
        EXPECT_EQ(product_key(id), key) << id;
    EXPECT_EQ(canonical_product_id(" Other_Product.É "), "other-product.É");
}

TEST(PackagePath, CannotLeadOutOfItsFolder)
{
    EXPECT_EQ(must(validate_package_relative_path(" runtime\\index.html ")), "runtime/index.html");
    EXPECT_EQ(must(validate_package_relative_path("a/..b")), "a/..b");
    // The literals carry their length, so the null byte in the last path reaches the check.
    for (const auto path : {""sv, "  "sv, "/a"sv, "\\a"sv, ".."sv, "a/../b"sv, "..\\x"sv, "a/.."sv, "./.."sv,
             "a\\.. "sv, "a//b"sv, "C:/x"sv, "a:stream"sv, "a\0b"sv})
        EXPECT_EQ(
            error_of(validate_package_relative_path(path)), fmt::format("Unsafe protected package path: {}", path));
}

} // namespace
} // namespace velmora
