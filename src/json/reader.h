#pragma once

#include "common/result.h"
#include "json/value.h"

namespace velmora::json {

// Hands out a document piece by piece, from its text or from a parsed value. The first failure ends the reading.
class Reader {
public:
    // The kind of the next value, which stays unread.
    virtual Result<Kind> peek() = 0;

    virtual Result<Value> take_value() = 0;
    virtual Result<> skip_value() = 0;
    // After peek() has shown a string. Like a key, it is valid until the next call.
    virtual Result<std::string_view> take_string() = 0;

    // After peek() has shown an array or an object.
    virtual Result<> enter() = 0;

    // False at the end of the array, which is then left.
    virtual Result<bool> next_element() = 0;
    // Leaves the array, and refuses it when an element is left over.
    virtual Result<> end_array() = 0;

    // Empty at the end of the object, which is then left.
    virtual Result<std::optional<std::string_view>> next_key() = 0;
    virtual Result<> pass_colon() = 0;

    // Adds the place where the reading stands, if the document has places.
    virtual Error locate(Error error) const = 0;

protected:
    ~Reader() = default;
};

// Reads one value into an object of the type that the function was made for.
using ReadFunction = Result<> (*)(Reader&, void* target);

Result<> read_from_text(std::string_view text, ReadFunction read, void* target);
Result<> read_from_value(const Value& value, ReadFunction read, void* target);

} // namespace velmora::json
