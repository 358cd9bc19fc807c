/*
 * Holds one JSON value in a variant and hands it out by kind. A getter for another kind than the
 * one held gives an empty optional or a null pointer. Lookups go through members() and elements(),
 * which give an empty container for the wrong kind, so a chain of lookups ends in a null value and
 * not in an error. Views, pointers and references lead into the value itself and must not be used
 * once it is changed or destroyed.
 */
#include "json/value.h"

#include "common/text.h"

#include <array>
#include <utility>

namespace velmora::json {
namespace {

// Held is the alternative to look for and T the type to return; no other alternative is converted,
// so a bool never passes for a number.
template <typename T, typename Held = T>
std::optional<T> copy_of(const auto& data)
{
    if (const auto* held = std::get_if<Held>(&data))
        return static_cast<T>(*held);
    return std::nullopt;
}

template <typename T>
const T& or_empty(const T* found)
{
    // One constant per type, shared by all callers, which makes it possible to return a reference
    // when nothing was found.
    static const T empty;
    return found ? *found : empty;
}

} // namespace

Value::Value() = default;
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value::~Value() = default;
bool Value::operator==(const Value&) const = default;

// data_ starts out as its first alternative, which is null.
Value::Value(std::nullptr_t) {}

Value::Value(std::nullopt_t) {}

Value::Value(double number)
    : data_(number)
{
}

// The text must be null-terminated and not a null pointer, as std::string requires.
Value::Value(const char* text)
    : data_(std::string(text))
{
}

Value::Value(std::string_view text)
    : data_(std::string(text))
{
}

Value::Value(std::string text)
    : data_(std::move(text))
{
}

Value::Value(Array elements)
    : data_(std::move(elements))
{
}

Value::Value(Object members)
    : data_(std::move(members))
{
}

// Both assignments take the new value first, as it may be a part of the old one: value = value["manifest"].
Value& Value::operator=(const Value& other)
{
    return *this = Value(other);
}

Value& Value::operator=(Value&& other) noexcept
{
    data_ = Data(std::move(other.data_));
    return *this;
}

Kind Value::kind() const
{
    // One entry for each alternative of Data, in the same order; the three number types share a
    // kind. A change to Data needs the same change here.
    static constexpr std::array<Kind, std::variant_size_v<Data>> KINDS{
        Kind::Null, Kind::Boolean, Kind::Number, Kind::Number, Kind::Number, Kind::String, Kind::Array, Kind::Object};
    return KINDS[data_.index()];
}

std::optional<bool> Value::as_bool() const
{
    return copy_of<bool>(data_);
}

std::optional<uint64_t> Value::as_u64() const
{
    return copy_of<uint64_t>(data_);
}

std::optional<int64_t> Value::as_i64() const
{
    // Numbers from zero up are held as uint64_t, so 5 is converted here. One above the int64_t
    // range falls through to the next line, which finds nothing.
    if (const auto number = as_u64(); number && std::in_range<int64_t>(*number))
        return static_cast<int64_t>(*number);
    return copy_of<int64_t>(data_);
}

std::optional<double> Value::as_double() const
{
    // Integers beyond 2^53 may be rounded by this conversion.
    if (const auto number = copy_of<double, uint64_t>(data_))
        return number;
    if (const auto number = copy_of<double, int64_t>(data_))
        return number;
    return copy_of<double>(data_);
}

std::optional<std::string_view> Value::as_string() const
{
    return copy_of<std::string_view, std::string>(data_);
}

const Array* Value::as_array() const
{
    return std::get_if<Array>(&data_);
}

const Object* Value::as_object() const
{
    return std::get_if<Object>(&data_);
}

Array* Value::as_array()
{
    return std::get_if<Array>(&data_);
}

Object* Value::as_object()
{
    return std::get_if<Object>(&data_);
}

const Value& Value::operator[](std::string_view key) const
{
    return or_empty(find(key));
}

const Value& Value::operator[](size_t index) const
{
    // A value that is no array has no elements, so every index gives null.
    return or_empty(index < elements().size() ? &elements()[index] : nullptr);
}

const Value* Value::find(std::string_view key) const
{
    // For a value that is no object, each members() call returns the same shared empty map, so the
    // iterator may be compared with end().
    const auto member = members().find(key);
    return member == members().end() ? nullptr : &member->second;
}

const Array& Value::elements() const
{
    return or_empty(as_array());
}

const Object& Value::members() const
{
    return or_empty(as_object());
}

std::string first_nonempty_json_string(const Value& object, std::initializer_list<std::string_view> keys)
{
    for (const auto key : keys) {
        // An absent member, one that is no string and a blank one all end up as empty text and are
        // passed over.
        if (const auto text = trim(object[key].as_string().value_or("")); !text.empty())
            return std::string(text);
    }
    return {};
}

} // namespace velmora::json
