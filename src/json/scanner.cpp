/*
 * Turns the bytes of a JSON text into words, numbers and strings, one token at a time. A single
 * cursor, next_, runs from begin_ to end_ and moves only forward: a token's method starts at its
 * first byte and, when it succeeds, leaves the cursor behind its last. Numbers and strings can be
 * taken, which yields a value, or skipped, which only checks the syntax; both ways share the same
 * small steps. An error gets its line and column from the cursor, so the cursor must be moved
 * before the error is built.
 */
#include "json/scanner.h"

#include "common/bytes.h"
#include "common/text.h"

#include <algorithm>

namespace velmora::json {
namespace {

constexpr std::string_view EOF_IN_STRING = "EOF while parsing a string";
constexpr std::string_view INVALID_ESCAPE = "invalid escape";
constexpr std::string_view INVALID_NUMBER = "invalid number";
constexpr std::string_view LONE_SURROGATE = "lone leading surrogate in hex escape";

constexpr bool is_high_surrogate(char32_t unit)
{
    return unit >= 0xd800 && unit <= 0xdbff;
}

constexpr bool is_low_surrogate(char32_t unit)
{
    return unit >= 0xdc00 && unit <= 0xdfff;
}

// For a number that no double holds: from_chars does not say on which side it is out of range.
bool is_below_one(std::string_view number)
{
    // A sign shifts both positions alike and drops out of the difference. For 1e-400 the point
    // counts as 1 and the first nonzero digit is at 0, so magnitude is 1 and -400 <= -1 holds; for
    // 1e400 the test is 400 <= -1, which fails. This rough measure is enough, as a number out of
    // range is hundreds of digits away from one.
    const auto mantissa = number.substr(0, number.find_first_of("eE"));
    const auto point = static_cast<int64_t>(std::min(mantissa.find('.'), mantissa.size()));
    const auto magnitude = point - static_cast<int64_t>(mantissa.find_first_of("123456789"));
    if (mantissa.size() == number.size())
        return magnitude <= 0;
    auto exponent = number.substr(mantissa.size() + 1);
    exponent.remove_prefix(exponent.starts_with('+') ? 1 : 0);
    const auto shift = parse_integer<int64_t>(exponent);
    // An exponent too long for int64_t leaves shift empty, and then its sign alone decides.
    return shift ? *shift <= -magnitude : exponent.starts_with('-');
}

std::optional<Value> number_value(std::string_view number)
{
    // Integers are tried first because a double would round large ones: 18446744073709551615 stays
    // exact as a uint64_t. -0 is left to the double, the only type here that keeps its sign, and
    // so are integers beyond both ranges.
    if (const auto natural = parse_integer<uint64_t>(number))
        return *natural;
    if (const auto negative = parse_integer<int64_t>(number); negative && *negative != 0)
        return *negative;
    double real = 0;
    if (std::from_chars(number.begin(), number.end(), real).ec == std::errc{})
        return real;
    if (is_below_one(number))
        return number.starts_with('-') ? -0.0 : 0.0;
    return std::nullopt;
}

} // namespace

Result<> Scanner::take_word(std::string_view word)
{
    for (const char letter : word) {
        if (!take_adjacent(letter))
            return refuse_next("expected ident", EOF_IN_VALUE);
    }
    return {};
}

Result<Value> Scanner::take_number()
{
    // A minus that ends the text counts as a value cut short; skip_number() would call it an
    // invalid number.
    if (std::string_view(next_, end_) == "-")
        return refuse_next(EOF_IN_VALUE);
    const auto* start = next_;
    TRY(skip_number());
    if (auto number = number_value({start, next_}))
        return std::move(*number);
    return locate("number out of range");
}

Result<> Scanner::skip_number()
{
    take_adjacent('-');
    // A leading zero must be the whole integer part: 0 and 0.5 pass, 01 does not.
    const bool whole_part = take_adjacent('0') ? next_ == end_ || !is_ascii_digit(*next_) : take_digits();
    if (!whole_part || (take_adjacent('.') && !take_digits()))
        return refuse_next(INVALID_NUMBER);
    if (take_adjacent('e') || take_adjacent('E')) {
        if (!take_adjacent('+'))
            take_adjacent('-');
        if (!take_digits())
            return refuse_next(INVALID_NUMBER);
    }
    return {};
}

bool Scanner::take_digits()
{
    const auto* start = next_;
    next_ = std::find_if_not(next_, end_, is_ascii_digit);
    return next_ != start;
}

Result<std::string_view> Scanner::take_string()
{
    const auto* start = ++next_;
    // Nearly every string is plain ASCII, which needs neither a copy nor a check.
    next_ =
        std::find_if(next_, end_, [](char c) { return c == '"' || c == '\\' || static_cast<signed char>(c) < 0x20; });
    if (take_adjacent('"'))
        return std::string_view(start, next_ - 1);

    // The search above also stops at bytes from 0x80 up, which are negative as signed char. What
    // it passed is copied, then the plain text from there on, now with such bytes. The assign has
    // to read next_ before take_plain_text() moves it, which the order of chained calls guarantees
    // since C++17.
    unescaped_.assign(start, next_).append(take_plain_text());
    while (!TRY(take_string_end())) {
        const auto unit = TRY(take_escape());
        append_utf8(unescaped_, TRY(complete_surrogates(unit)));
        unescaped_ += take_plain_text();
    }
    // Surrogates were paired or refused above, so only raw bytes of the text can fail here. One
    // check at the end also covers characters of several bytes.
    if (!is_utf8(unescaped_))
        return locate("invalid unicode code point");
    return unescaped_;
}

Result<> Scanner::skip_string()
{
    ++next_;
    // Lone surrogates and malformed UTF-8 pass here, unlike in take_string(); control characters
    // and bad escapes are still refused.
    for (take_plain_text(); !TRY(take_string_end()); take_plain_text())
        TRY(take_escape());
    return {};
}

std::string_view Scanner::take_plain_text()
{
    const auto* start = next_;
    next_ =
        std::find_if(next_, end_, [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
    return {start, next_};
}

// Behind plain text: true for the closing quote, false for the backslash of an escape.
Result<bool> Scanner::take_string_end()
{
    if (take_adjacent('"'))
        return true;
    if (take_adjacent('\\'))
        return false;
    return refuse_next(R"(control character (\u0000-\u001F) found while parsing a string)", EOF_IN_STRING);
}

Result<char32_t> Scanner::take_escape()
{
    // The two lists run in parallel: the letter n at index 5 stands for the newline at index 5.
    static constexpr std::string_view LETTERS = "\"\\/bfnrt";
    static constexpr std::u32string_view CHARACTERS = U"\"\\/\b\f\n\r\t";
    if (take_adjacent('u'))
        return take_code_unit();
    const auto index = next_ == end_ ? std::string_view::npos : LETTERS.find(*next_);
    if (index == std::string_view::npos)
        return refuse_next(INVALID_ESCAPE, EOF_IN_STRING);
    ++next_;
    return CHARACTERS[index];
}

Result<char32_t> Scanner::take_code_unit()
{
    if (end_ - next_ < 4) {
        // Moves to the end first, so that the error is located there and not at the start of the
        // digits.
        next_ = end_;
        return locate(EOF_IN_STRING);
    }
    char32_t unit = 0;
    for (const auto* last = next_ + 4; next_ != last; ++next_) {
        const int digit = hex_digit_value(*next_);
        if (digit < 0)
            return refuse_next(INVALID_ESCAPE);
        unit = unit * 16 + static_cast<char32_t>(digit);
    }
    return unit;
}

Result<char32_t> Scanner::complete_surrogates(char32_t first)
{
    if (is_low_surrogate(first))
        return locate(LONE_SURROGATE);
    if (!is_high_surrogate(first))
        return first;
    if (!take_adjacent('\\') || !take_adjacent('u'))
        return refuse_next("unexpected end of hex escape", EOF_IN_STRING);
    const auto second = TRY(take_code_unit());
    if (!is_low_surrogate(second))
        return locate(LONE_SURROGATE);
    // Each half carries ten bits: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200, which is
    // 0x1f600.
    return static_cast<char32_t>(0x10000 + ((first - 0xd800) << 10) + (second - 0xdc00));
}

Error Scanner::locate(std::string_view message) const
{
    const std::string_view read(begin_, next_);
    const auto last_break = read.rfind('\n');
    const auto column = last_break == std::string_view::npos ? read.size() : read.size() - last_break - 1;
    return fail("{} at line {} column {}", message, 1 + std::ranges::count(read, '\n'), column);
}

Error Scanner::refuse_next(std::string_view message, std::string_view message_at_end)
{
    if (next_ == end_)
        return locate(message_at_end);
    ++next_;
    return locate(message);
}

} // namespace velmora::json
