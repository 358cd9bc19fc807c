#include "json/json.h"
#include "support/results.h"

#include <cmath>

namespace velmora {
namespace {

// Declares one key, so that the value of any other is skipped.
struct Probe {
    json::Value kept;
};

} // namespace

template <>
inline constexpr auto json::schema<Probe> = json::record("Probe", json::defaulted("kept", &Probe::kept));

namespace {

struct Refusal {
    std::string_view text;
    std::string_view message;
    size_t column;
};

std::string at_column(std::string_view message, size_t column)
{
    return fmt::format("{} at line 1 column {}", message, column);
}

std::string nested(size_t levels)
{
    return std::string(levels, '[') + std::string(levels, ']');
}

constexpr std::string_view BEFORE_SKIPPED = R"({"other":)";

Result<Probe> skip(std::string_view value, std::string_view end = "}")
{
    return json::parse<Probe>(fmt::format("{}{}{}", BEFORE_SKIPPED, value, end));
}

TEST(Reader, NamesAndLocatesASyntaxFaultAlikeInReadAndSkippedValues)
{
    constexpr Refusal REFUSALS[] = {
        {"", "EOF while parsing a value", 0},
        {"   ", "EOF while parsing a value", 3},
        {"\xef\xbb\xbf{}", "expected value", 1},
        {"\f1", "expected value", 1},
        {"+1", "expected value", 1},
        {"nul", "EOF while parsing a value", 3},
        {"ture", "expected ident", 2},
        {"[", "EOF while parsing a list", 1},
        {"[[]", "EOF while parsing a list", 3},
        {"[1,", "EOF while parsing a value", 3},
        {"[,1]", "expected value", 2},
        {"[1 2]", "expected `,` or `]`", 4},
        {"[{}}", "expected `,` or `]`", 4},
        {"{", "EOF while parsing an object", 1},
        {"{1:2}", "key must be a string", 2},
        {R"({"a")", "EOF while parsing an object", 4},
        {R"({"a" 1})", "expected `:`", 6},
        {R"({"a":truex})", "expected `,` or `}`", 10},
        {R"({"a":[]])", "expected `,` or `}`", 8},
        {R"({"a":1,2})", "key must be a string", 8},
        {"01", "invalid number", 2},
        {"-x", "invalid number", 2},
        {"1.e1", "invalid number", 3},
        {"1e+-1", "invalid number", 4},
        {R"("abc)", "EOF while parsing a string", 4},
        {R"("a\)", "EOF while parsing a string", 3},
        {R"("\u12")", "EOF while parsing a string", 6},
        {R"("\x")", "invalid escape", 3},
        {R"("\u12g4")", "invalid escape", 6},
        {"\"a\tb\"", R"(control character (\u0000-\u001F) found while parsing a string)", 3},
    };
    for (const auto& [text, message, column] : REFUSALS) {
        EXPECT_EQ(error_of(json::parse(text)), at_column(message, column)) << text;
        EXPECT_EQ(error_of(json::unwrap(text, "a")), at_column(message, column)) << text;
        EXPECT_EQ(error_of(skip(text, "")), at_column(message, BEFORE_SKIPPED.size() + column)) << text;
    }
}

TEST(Reader, WordsSomeFaultsOfASkippedValueDifferently)
{
    constexpr std::array<std::string_view, 3> CASES[] = {
        {"[1,]", "trailing comma", "expected value"},
        {R"({"a":1,})", "trailing comma", "key must be a string"},
        {R"({"a":1,)", "EOF while parsing a value", "EOF while parsing an object"},
        {"-", "EOF while parsing a value", "invalid number"},
    };
    for (const auto& [text, read, skipped] : CASES) {
        EXPECT_EQ(error_of(json::parse(text)), at_column(read, text.size()));
        EXPECT_EQ(error_of(skip(text, "")), at_column(skipped, BEFORE_SKIPPED.size() + text.size()));
    }
}

TEST(Reader, ChecksOnlyTheSyntaxOfASkippedValue)
{
    constexpr Refusal REFUSALS[] = {
        {"1e999", "number out of range", 5},
        {"-0.01e99999999999999999999", "number out of range", 26},
        {"\"\xff\"", "invalid unicode code point", 3},
        {"{\"\\n\xed\xa0\x80\":1}", "invalid unicode code point", 8},
        {R"("\uD800")", "unexpected end of hex escape", 8},
        {R"("\uD800\n")", "unexpected end of hex escape", 9},
        {R"("\uDC00")", "lone leading surrogate in hex escape", 7},
        {R"("\uD800\u0041")", "lone leading surrogate in hex escape", 13},
    };
    for (const auto& [text, message, column] : REFUSALS) {
        EXPECT_EQ(error_of(json::parse(text)), at_column(message, column));
        EXPECT_EQ(error_of(json::unwrap(text, "a")), at_column(message, column));
        EXPECT_TRUE(skip(text)) << text;
    }
}

TEST(Reader, CountsLinesByLineFeedsAndColumnsInBytes)
{
    EXPECT_EQ(error_of(json::parse("[1,\r\n\n \"é\"] \t x")), "trailing characters at line 3 column 10");
    EXPECT_THAT(error_of(json::parse("\"a\nb\"")), EndsWith("at line 2 column 0"));
    EXPECT_EQ(error_of(json::parse(std::string_view("1\0", 2))), "trailing characters at line 1 column 2");
    EXPECT_TRUE(json::parse(" 1 \t\r\n"));
}

TEST(Reader, LimitsTheNestingOfWhatItKeepsOnly)
{
    EXPECT_TRUE(json::parse("[" + nested(126) + "," + nested(126) + "]"));
    EXPECT_EQ(error_of(json::parse(nested(128))), at_column("recursion limit exceeded", 128));
    EXPECT_TRUE(json::parse<Probe>("[" + nested(126) + "]"));
    EXPECT_THAT(error_of(json::parse<Probe>("[" + nested(127) + "]")), StartsWith("recursion limit exceeded"));
    EXPECT_EQ(must(skip(nested(200'000), R"(,"kept":7})")).kept.as_u64(), 7);

    std::string siblings = "[[0]";
    for (int i = 0; i < 200; ++i)
        siblings += ",[0],[],{}";
    EXPECT_TRUE(json::parse<std::vector<Probe>>(siblings + "]"));
}

TEST(Reader, UnwrapsTheLastOutermostMemberOfThatName)
{
    EXPECT_EQ(must(json::unwrap(R"({"a":1,"\u0061":{"\n":["\t"]},"b":{"a":2}})", "a")), R"({"\n":["\t"]})");
    for (const auto* whole : {R"({"b":{"a":1}})", R"([{"a":1}])", R"("a")"})
        EXPECT_EQ(must(json::unwrap(whole, "a")), whole);
    EXPECT_THAT(error_of(json::unwrap(R"({"a":1} x)", "a")), StartsWith("trailing characters"));
    EXPECT_THAT(error_of(json::unwrap(nested(200'000), "a")), StartsWith("recursion limit exceeded"));
}

TEST(Reader, KeepsTheKindOfANumber)
{
    const std::pair<std::string, json::Value> cases[] = {
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", 0x1p64},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", -0x1p63},
        {"5.0", 5.0},
        {"5E+0", 5.0},
        {"5e-324", 0x1p-1074},
        {"100e-999", 0.0},
        {"1e-99999999999999999999", 0.0},
        {"0." + std::string(400, '0') + "1e+5", 0.0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(must(json::parse(text)), number) << text;
    EXPECT_TRUE(std::signbit(*must(json::parse("-0")).as_double()));
    EXPECT_FALSE(json::parse("1" + std::string(400, '0') + "e-5"));
}

TEST(Reader, DecodesEscapes)
{
    using namespace std::string_literals;
    EXPECT_EQ(must(json::parse<std::string>(R"("a\"\\\/\b\f\n\r\t\u0000\u00e9\u20AC\ud83d\uDE00z")")),
        "a\"\\/\b\f\n\r\t\0é€😀z"s);
    EXPECT_EQ(json::compact(must(json::parse(R"({"b":0,"\u0061":"\u0078","\u0062":{"\n":"\t"}})"))),
        R"({"a":"x","b":{"\n":"\t"}})");
}

template <typename T>
void expect_refusal(std::string_view text, std::string_view message, size_t column)
{
    EXPECT_EQ(error_of(json::parse<T>(text)), at_column(message, column));
    EXPECT_EQ(error_of(json::from_value<T>(must(json::parse(text)))), message);
}

TEST(Reader, SaysWhatItFoundAndWhatItWanted)
{
    expect_refusal<std::string>("null", "invalid type: null, expected a string", 4);
    expect_refusal<std::optional<std::string>>("5", "invalid type: integer `5`, expected a string", 1);
    expect_refusal<bool>(R"("a\"\n")", R"(invalid type: string "a\"\n", expected a boolean)", 7);
    expect_refusal<bool>("  [1]", "invalid type: sequence, expected a boolean", 2);
    expect_refusal<uint32_t>("true", "invalid type: boolean `true`, expected u32", 4);
    expect_refusal<uint32_t>("-0", "invalid type: floating point `-0.0`, expected u32", 2);
    expect_refusal<uint32_t>("1e3", "invalid type: floating point `1000.0`, expected u32", 3);
    expect_refusal<uint32_t>("4294967296", "invalid value: integer `4294967296`, expected u32", 10);
    expect_refusal<uint64_t>("-1", "invalid value: integer `-1`, expected u64", 2);
    expect_refusal<uint64_t>(
        "18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64", 20);
    expect_refusal<int32_t>("-2147483649", "invalid value: integer `-2147483649`, expected i32", 11);
    expect_refusal<int32_t>("2147483648", "invalid value: integer `2147483648`, expected i32", 10);
    expect_refusal<std::vector<uint8_t>>("[255,256]", "invalid value: integer `256`, expected u8", 8);
    expect_refusal<std::vector<uint8_t>>("{}", "invalid type: map, expected a sequence", 0);
    expect_refusal<Probe>("1.50", "invalid type: floating point `1.5`, expected struct Probe", 4);

    EXPECT_THAT(must(json::parse<std::vector<int32_t>>("[-2147483648,2147483647]")), ElementsAre(INT32_MIN, INT32_MAX));
}

} // namespace
} // namespace velmora
