#pragma once

#include "json/value.h"

namespace velmora::json {

// Takes a document piece by piece, and makes a text or a value of it.
class Writer {
public:
    virtual void value(const Value& value) = 0;
    virtual void string(std::string_view text) = 0;

    virtual void begin_array() = 0;
    virtual void end_array() = 0;

    virtual void begin_object() = 0;
    virtual void key(std::string_view key) = 0;
    virtual void end_object() = 0;

protected:
    ~Writer() = default;
};

// Writes an object of the type that the function was made for.
using WriteFunction = void (*)(Writer&, const void* source);

enum class Layout { Compact, Pretty };

std::string write_to_text(WriteFunction write, const void* source, Layout layout);
Value write_to_value(WriteFunction write, const void* source);

} // namespace velmora::json
