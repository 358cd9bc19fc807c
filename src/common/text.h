#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text is UTF-8. Nothing here depends on the C locale, which the toolkit sets from the environment.
namespace velmora {

constexpr bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_ascii_alphanumeric(char c)
{
    return is_ascii_digit(c) || is_ascii_letter(c);
}

constexpr bool is_ascii_control(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool is_utf8_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool equals_ignoring_case(std::string_view a, std::string_view b);

// The byte length of the Unicode white-space character that the text begins with, or 0.
size_t white_space_length(std::string_view text);
std::string_view trim(std::string_view text);

inline bool is_blank(std::string_view text)
{
    return trim(text).empty();
}

// Empty pieces count: n separators give n + 1 pieces.
std::vector<std::string_view> split(std::string_view text, char separator);
// Lines end in LF or CR LF; a final line end opens no further line.
std::vector<std::string_view> split_lines(std::string_view text);
std::vector<std::string_view> split_words(std::string_view text);

std::string join(const auto& pieces, std::string_view separator)
{
    std::string text;
    std::string_view gap;
    for (const auto& piece : pieces) {
        text.append(gap).append(piece);
        gap = separator;
    }
    return text;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Drops U+0000 to U+001F and U+007F to U+009F.
std::string without_control_characters(std::string_view text);

// At most `count` characters from the front; a character is never cut in two.
std::string_view first_characters(std::string_view text, size_t count);

bool is_utf8(std::string_view text);
// Puts U+FFFD in place of each ill-formed sequence.
std::string to_utf8_lossy(std::string_view bytes);
void append_utf8(std::string& text, char32_t code_point);

// The whole text as a number that fits T: no blanks, no "+".
template <std::integral T>
std::optional<T> parse_integer(std::string_view text, int base = 10)
{
    T value{};
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value, base);
    if (error != std::errc{} || end != text.end())
        return std::nullopt;
    return value;
}

} // namespace velmora
