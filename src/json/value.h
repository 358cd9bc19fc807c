#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::json {

enum class Kind { Null, Boolean, Number, String, Array, Object };

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>; // Each key once, in byte order.

// Any JSON value. It is built from what it holds, Object{{"size", 5}, {"tags", Array{"a", "b"}}}, and looked into
// without checks on the way: answer["error"]["message"].as_string().
class Value {
public:
    Value();
    Value(std::nullptr_t);
    Value(std::nullopt_t);
    Value(double number);
    Value(const char* text);
    Value(std::string_view text);
    Value(std::string text);
    Value(Array elements);
    Value(Object members);

    template <std::integral T>
    Value(T number)
    {
        if constexpr (std::same_as<T, bool>)
            data_ = number;
        else if constexpr (std::unsigned_integral<T>)
            data_ = uint64_t{number};
        else
            data_ = number < 0 ? Data(int64_t{number}) : Data(static_cast<uint64_t>(number));
    }

    template <typename T>
    Value(const std::optional<T>& maybe)
        : Value(maybe ? Value(*maybe) : Value())
    {
    }

    template <typename T>
    Value(const std::vector<T>& elements)
        : Value(Array(elements.begin(), elements.end()))
    {
    }

    // Out of line: a recursive variant is a lot of code to repeat in every file.
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    bool operator==(const Value&) const;

    Kind kind() const;
    bool is_null() const { return kind() == Kind::Null; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    // Each is empty for a value of another kind. 5.0 is not an integer, but every number is a double.
    std::optional<bool> as_bool() const;
    std::optional<uint64_t> as_u64() const;
    std::optional<int64_t> as_i64() const;
    std::optional<double> as_double() const;
    std::optional<std::string_view> as_string() const;
    const Array* as_array() const;
    const Object* as_object() const;
    Array* as_array();
    Object* as_object();

    // Null where there is no such member or element; find() tells an absent member from one that holds null.
    const Value& operator[](std::string_view key) const;
    const Value& operator[](size_t index) const;
    const Value* find(std::string_view key) const;

    // Empty for a value of another kind.
    const Array& elements() const;
    const Object& members() const;

private:
    // An int64_t is always negative, so that equal integers compare equal.
    using Data = std::variant<std::nullptr_t, bool, uint64_t, int64_t, double, std::string, Array, Object>;

    Data data_;
};

// The trimmed text of the first of these members that is a string and not blank; else the empty text.
std::string first_nonempty_json_string(const Value& object, std::initializer_list<std::string_view> keys);

} // namespace velmora::json
