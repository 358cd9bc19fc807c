#include "json/value.h"

#include "json/json.h"

#include <gtest/gtest.h>

namespace velmora::json {
namespace {

TEST(Value, IsBuiltFromWhatItHolds)
{
    const Value value = Object{{"text", "a"}, {"view", std::string_view("b")}, {"flag", true}, {"byte", uint8_t{7}},
        {"negative", -2}, {"real", 0.5}, {"none", std::optional<int>()}, {"some", std::optional<std::string>("c")},
        {"list", std::vector<std::string>{"d", "e"}}, {"mixed", Array{1, nullptr}}, {"pair", Object{{"k", "v"}}}};

    EXPECT_EQ(compact(value),
        R"({"byte":7,"flag":true,"list":["d","e"],"mixed":[1,null],"negative":-2,"none":null,"pair":{"k":"v"},)"
        R"("real":0.5,"some":"c","text":"a","view":"b"})");
    EXPECT_EQ(parse(compact(value)).value(), value);
    EXPECT_EQ(to_value(value), value);
}

TEST(Value, LookUpsForgiveAndDoNotConvert)
{
    const auto value = parse(R"({"a": {"b": [5, 5.0, -5, "5", 18446744073709551615]}, "none": null})").value();
    const auto& numbers = value["a"]["b"];

    EXPECT_EQ(numbers[0].as_u64(), 5);
    EXPECT_EQ(numbers[0].as_i64(), 5);
    EXPECT_EQ(numbers[2].as_double(), -5);
    EXPECT_FALSE(numbers[1].as_u64() || numbers[2].as_u64() || numbers[3].as_u64() || numbers[4].as_i64());
    EXPECT_TRUE(numbers[5].is_null() && numbers["a"].is_null() && value[0].is_null() && value["x"]["y"].is_null());
    EXPECT_TRUE(value.find("none") && !value.find("x"));
}

TEST(Value, CanBeReplacedByItsOwnPart)
{
    Value value = Object{{"outer", Array{std::string(100, 'x')}}};
    value = value["outer"];
    value = std::move(value.as_array()->front());
    EXPECT_EQ(value.as_string(), std::string(100, 'x'));
}

TEST(Value, FirstNonemptyStringPassesOverBlanksAndOtherKinds)
{
    const Value object = Object{{"blank", " \t"}, {"number", 5}, {"padded", " x "}, {"also", "y"}};
    EXPECT_EQ(first_nonempty_json_string(object, {"absent", "blank", "number", "padded", "also"}), "x");
    EXPECT_EQ(first_nonempty_json_string(object, {"blank", "Padded"}), "");
    EXPECT_EQ(first_nonempty_json_string(Array{"padded"}, {"padded"}), "");
}

} // namespace
} // namespace velmora::json
