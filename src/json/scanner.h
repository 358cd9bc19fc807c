#pragma once

#include "common/result.h"
#include "json/value.h"

namespace velmora::json {

// The tokens of a JSON text. A skip_ function checks only the syntax and builds nothing.
class Scanner {
public:
    explicit Scanner(std::string_view text)
        : begin_(text.begin())
        , next_(text.begin())
        , end_(text.end())
    {
    }

    // Passes over white space. Empty at the end of the text.
    std::optional<char> peek()
    {
        while (next_ != end_ && (*next_ == ' ' || *next_ == '\n' || *next_ == '\t' || *next_ == '\r'))
            ++next_;
        return next_ == end_ ? std::nullopt : std::optional(*next_);
    }

    // Passes over white space, and over the byte if that comes next.
    bool take(char byte) { return peek() == byte && take_adjacent(byte); }

    // Each begins at the first byte of its token.
    Result<> take_word(std::string_view word);
    Result<Value> take_number();
    Result<> skip_number();
    Result<std::string_view> take_string(); // Valid until the next string is taken.
    Result<> skip_string();

    const char* position() const { return next_; }
    Error locate(std::string_view message) const;
    // An error about the next byte, which is located behind that byte; at the end of the text, the other message.
    Error refuse_next(std::string_view message, std::string_view message_at_end);
    Error refuse_next(std::string_view message) { return refuse_next(message, message); }

private:
    bool take_adjacent(char byte)
    {
        const bool found = next_ != end_ && *next_ == byte;
        next_ += found ? 1 : 0;
        return found;
    }

    bool take_digits();
    std::string_view take_plain_text();
    Result<bool> take_string_end();
    Result<char32_t> take_escape();
    Result<char32_t> take_code_unit();
    Result<char32_t> complete_surrogates(char32_t first);

    const char* begin_;
    const char* next_;
    const char* end_;
    std::string unescaped_;
};

inline constexpr std::string_view EOF_IN_VALUE = "EOF while parsing a value";

} // namespace velmora::json
