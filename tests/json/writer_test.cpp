#include "json/json.h"
#include "support/results.h"

#include <cmath>

namespace velmora::json {
namespace {

TEST(Writer, LaysOutBothForms)
{
    const Value value = Object{{"b", Array{1, Array(), Object{{"c", nullptr}}}}, {"a", Object()}};

    EXPECT_EQ(compact(value), R"({"a":{},"b":[1,[],{"c":null}]})");
    EXPECT_EQ(pretty(value), R"({
  "a": {},
  "b": [
    1,
    [],
    {
      "c": null
    }
  ]
})");
}

TEST(Writer, WritesTheShortestFloatThatIsNoInteger)
{
    const std::pair<double, std::string_view> cases[] = {{0.0, "0.0"}, {-0.0, "-0.0"}, {50, "50.0"}, {0.1, "0.1"},
        {1.0 / 3 * 100, "33.33333333333333"}, {0.00001, "0.00001"}, {0.000009, "9e-6"}, {-1.5e-7, "-1.5e-7"},
        {-1.2345678901234568e-5, "-0.000012345678901234568"}, {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e16"}, {1e100, "1e100"}, {1e-100, "1e-100"}, {NAN, "null"}, {-INFINITY, "null"}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(compact(number), text);
}

TEST(Writer, EscapesOnlyWhatItMust)
{
    using namespace std::string_literals;
    EXPECT_EQ(compact("\"\\\b\t\n\f\r\0\x1f"s), R"("\"\\\b\t\n\f\r\u0000\u001f")");
    EXPECT_EQ(compact("/\x7fé😀"), "\"/\x7fé😀\"");
}

TEST(Writer, NeverWritesWhatTheReaderRefuses)
{
    EXPECT_EQ(must(parse(compact(Object{{"\xff", "caf\xe9\n"}}))), Value(Object{{"\ufffd", "caf\ufffd\n"}}));
}

} // namespace
} // namespace velmora::json
