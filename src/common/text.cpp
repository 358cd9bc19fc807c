#include "common/text.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

namespace velmora {
namespace {

// The characters outside ASCII that have the Unicode property White_Space.
constexpr auto WIDE_WHITE_SPACE =
    std::to_array<std::string_view>({"\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
        "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"});

struct Utf8Sequence {
    size_t length;
    bool well_formed;
};

// The sequence that a non-empty text begins with. An ill-formed one is as long as its longest valid start.
Utf8Sequence first_sequence(std::string_view text)
{
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead < 0x80)
        return {1, true};
    if (lead < 0xc2 || lead > 0xf4)
        return {1, false};

    const size_t length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // The range of the second byte rules out overlong forms, surrogates and values above U+10FFFF.
    uint8_t lowest = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    uint8_t highest = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    for (size_t i = 1; i < length; ++i) {
        if (i == text.size() || static_cast<uint8_t>(text[i]) < lowest || static_cast<uint8_t>(text[i]) > highest)
            return {i, false};
        lowest = 0x80;
        highest = 0xbf;
    }
    return {length, true};
}

size_t trailing_white_space_length(std::string_view text)
{
    for (size_t length = 1; length <= std::min<size_t>(text.size(), 3); ++length) {
        if (white_space_length(text.substr(text.size() - length)) == length)
            return length;
    }
    return 0;
}

} // namespace

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = ascii_lower(c);
    return lower;
}

std::string ascii_upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

size_t white_space_length(std::string_view text)
{
    if (text.empty())
        return 0;
    if (static_cast<uint8_t>(text[0]) < 0x80)
        return text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r') ? 1 : 0;
    const auto* found = std::ranges::find_if(WIDE_WHITE_SPACE, [&](auto space) { return text.starts_with(space); });
    return found == WIDE_WHITE_SPACE.end() ? 0 : found->size();
}

std::string_view trim(std::string_view text)
{
    while (const size_t length = white_space_length(text))
        text.remove_prefix(length);
    while (const size_t length = trailing_white_space_length(text))
        text.remove_suffix(length);
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    for (size_t end = text.find(separator); end != std::string_view::npos; end = text.find(separator)) {
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    pieces.push_back(text);
    return pieces;
}

std::vector<std::string_view> split_lines(std::string_view text)
{
    auto lines = split(text, '\n');
    if (lines.back().empty())
        lines.pop_back();
    for (auto& line : lines) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
    }
    return lines;
}

std::vector<std::string_view> split_words(std::string_view text)
{
    std::vector<std::string_view> words;
    for (text = trim(text); !text.empty(); text = trim(text)) {
        size_t end = 1;
        while (end < text.size() && white_space_length(text.substr(end)) == 0)
            ++end;
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to)
{
    assert(!from.empty());
    std::string replaced;
    for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        replaced.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return replaced.append(text);
}

std::string without_control_characters(std::string_view text)
{
    std::string kept;
    for (const char c : text) {
        // U+0080 to U+009F are 0xc2 followed by the code point.
        if (kept.ends_with('\xc2') && is_utf8_continuation(c) && static_cast<unsigned char>(c) < 0xa0)
            kept.pop_back();
        else if (!is_ascii_control(c))
            kept += c;
    }
    return kept;
}

std::string_view first_characters(std::string_view text, size_t count)
{
    size_t end = 0;
    for (; count > 0 && end < text.size(); --count)
        end += first_sequence(text.substr(end)).length;
    return text.substr(0, end);
}

bool is_utf8(std::string_view text)
{
    // Nearly all text is ASCII, and a loop without an exit is one that the compiler vectorises.
    uint8_t all_bits = 0;
    for (const char byte : text)
        all_bits |= static_cast<uint8_t>(byte);
    if (all_bits < 0x80)
        return true;

    for (size_t at = 0; at < text.size();) {
        if (static_cast<uint8_t>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const auto sequence = first_sequence(text.substr(at));
        if (!sequence.well_formed)
            return false;
        at += sequence.length;
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes)
{
    if (is_utf8(bytes))
        return std::string(bytes);

    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto sequence = first_sequence(bytes);
        text += sequence.well_formed ? bytes.substr(0, sequence.length) : "\ufffd";
        bytes.remove_prefix(sequence.length);
    }
    return text;
}

void append_utf8(std::string& text, char32_t code_point)
{
    constexpr std::array<char32_t, 4> LEAD_MARKS = {0x00, 0xc0, 0xe0, 0xf0};
    size_t following = code_point < 0x80 ? 0 : code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
    text += static_cast<char>(LEAD_MARKS[following] | code_point >> (6 * following));
    while (following-- > 0)
        text += static_cast<char>(0x80 | (code_point >> (6 * following) & 0x3f));
}

} // namespace velmora
