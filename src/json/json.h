#pragma once

#include "common/result.h"
#include "json/binding.h"
#include "json/value.h"

// Reading and writing. T is a record (a struct with a json::schema), a Value, an Object, a string, a boolean or a
// number, or an optional or a vector of these. The error texts reach the customer and the logs: their wording is fixed.
namespace velmora::json {

// The whole text as one T. An error ends in " at line L column C".
template <typename T = Value>
Result<T> parse(std::string_view text)
{
    T result{};
    TRY(read_from_text(text, detail::read<T>, &result));
    return result;
}

// The same rules and error texts, without a position.
template <typename T>
Result<T> from_value(const Value& value)
{
    T result{};
    TRY(read_from_value(value, detail::read<T>, &result));
    return result;
}

// The text of that member if the document is an object that has it, else the whole text. It refuses what parse()
// refuses, but builds no Value, which for a large document takes longer than all the reading.
Result<std::string_view> unwrap(std::string_view text, std::string_view key);

// Without any white space: replies, events, audit lines.
template <typename T>
std::string compact(const T& source)
{
    return write_to_text(detail::write<T>, &source, Layout::Compact);
}

// Indented by two spaces, without a final line end: state files.
template <typename T>
std::string pretty(const T& source)
{
    return write_to_text(detail::write<T>, &source, Layout::Pretty);
}

// A record's keys lose their declared order, as an Object sorts them.
template <typename T>
Value to_value(const T& source)
{
    return write_to_value(detail::write<T>, &source);
}

} // namespace velmora::json
