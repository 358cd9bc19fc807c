/*
 * Turns values, keys and brackets into JSON text, compact or indented. Each token looks at after_,
 * which records what was written last, and puts the comma and line break it needs before itself,
 * so callers write no separators. A whole Value is written by recursion through the same calls
 * that a write function makes. The order of calls is not checked: each begin needs its end, and
 * each value in an object needs a key before it.
 */
#include "common/text.h"
#include "json/writer.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora::json {
namespace {

// The shortest text that reads back as the same number and cannot be taken for an integer: 5.0, 0.1, 1e16, 1.5e-7.
std::string float_text(double number)
{
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(number))
        return "null";
    const bool plain = number == 0 || (std::abs(number) >= 1e-5 && std::abs(number) < 1e16);
    std::array<char, 32> buffer{};
    const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
    // Without a precision, to_chars gives the shortest digits that read back as the same double.
    // Both formats stay within 24 characters here, as in -0.000012345678901234567, so the buffer
    // is large enough.
    const std::string text(buffer.data(), std::to_chars(buffer.begin(), buffer.end(), number, format).ptr);
    if (plain)
        return text.contains('.') ? text : text + ".0";
    // to_chars writes a sign and at least two digits in the exponent: 1e+16 becomes 1e16 and
    // 1.5e-07 becomes 1.5e-7, while 1e-10 stays as it is.
    return replace_all(replace_all(text, "e+", "e"), "e-0", "e-");
}

std::string number_text(const Value& number)
{
    // The integer types come first, because as_double() answers for integers too, and would round
    // large ones and add ".0".
    if (const auto natural = number.as_u64())
        return std::to_string(*natural);
    if (const auto negative = number.as_i64())
        return std::to_string(*negative);
    return float_text(*number.as_double());
}

std::string escape(char c)
{
    static constexpr std::string_view CHARACTERS = "\"\\\b\t\n\f\r";
    static constexpr std::string_view LETTERS = "\"\\btnfr";
    if (const auto index = CHARACTERS.find(c); index != std::string_view::npos)
        return {'\\', LETTERS[index]};
    return fmt::format("\\u{:04x}", int{c});
}

void append_escaped(std::string& output, std::string_view text)
{
    const auto needs_escape = [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; };
    // Copies whole runs between the characters that need an escape. If the last character needs
    // one, the next run is empty and ends the loop.
    for (const auto* plain = text.begin();;) {
        const auto* stop = std::find_if(plain, text.end(), needs_escape);
        output.append(plain, stop);
        if (stop == text.end())
            return;
        output += escape(*stop);
        plain = stop + 1;
    }
}

class TextWriter final : public Writer {
public:
    explicit TextWriter(Layout layout)
        : pretty_(layout == Layout::Pretty)
    {
        text_.reserve(128);
    }

    void value(const Value& value) override
    {
        switch (value.kind()) {
        case Kind::Null:
            return token("null");
        case Kind::Boolean:
            return token(*value.as_bool() ? "true" : "false");
        case Kind::Number:
            return token(number_text(value));
        case Kind::String:
            return string(*value.as_string());
        case Kind::Array:
            return array(value.elements());
        case Kind::Object:
            return object(value.members());
        }
    }

    void string(std::string_view text) override
    {
        // The opening quote goes through token(), which puts the separator before it; the rest
        // must follow directly and is appended as it is.
        token("\"");
        // File names and environment values can hold any bytes, and one of them must not make a state file unreadable.
        if (is_utf8(text))
            append_escaped(text_, text);
        else
            append_escaped(text_, to_utf8_lossy(text));
        text_ += '"';
    }

    void key(std::string_view key) override
    {
        string(key);
        text_ += pretty_ ? ": " : ":";
        // Replaces the After::Value that string() has left, or the member's value would get a
        // comma and a line of its own.
        after_ = After::Key;
    }

    void begin_array() override { open("["); }
    void end_array() override { close(']'); }
    void begin_object() override { open("{"); }
    void end_object() override { close('}'); }

    // Moves the text out, so nothing should be written afterwards.
    std::string take_text() { return std::move(text_); }

private:
    // Decides what goes before the next token: nothing after Start or Key, a line break after
    // Bracket, a comma and a line break after Value.
    enum class After { Start, Bracket, Key, Value };

    void array(const Array& elements)
    {
        begin_array();
        for (const auto& element : elements)
            value(element);
        end_array();
    }

    void object(const Object& members)
    {
        begin_object();
        for (const auto& [name, member] : members) {
            key(name);
            value(member);
        }
        end_object();
    }

    void token(std::string_view token)
    {
        if (after_ == After::Value)
            text_ += ',';
        if (after_ == After::Value || after_ == After::Bracket)
            break_line();
        text_ += token;
        after_ = After::Value;
    }

    void open(std::string_view bracket)
    {
        token(bracket);
        ++depth_;
        after_ = After::Bracket;
    }

    void close(char bracket)
    {
        // The depth falls first, so that the bracket lines up with the line that opened it. An
        // empty container gets no line break and stays [] or {}.
        --depth_;
        if (after_ != After::Bracket)
            break_line();
        text_ += bracket;
        after_ = After::Value;
    }

    void break_line()
    {
        if (pretty_)
            text_.append(1, '\n').append(2 * depth_, ' ');
    }

    std::string text_;
    bool pretty_;
    size_t depth_ = 0;
    After after_ = After::Start;
};

} // namespace

std::string write_to_text(WriteFunction write, const void* source, Layout layout)
{
    TextWriter writer(layout);
    write(writer, source);
    return writer.take_text();
}

} // namespace velmora::json
