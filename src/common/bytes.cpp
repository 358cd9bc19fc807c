#include "common/bytes.h"

#include <algorithm>

namespace velmora {

std::string to_hex(ByteView bytes)
{
    constexpr std::string_view DIGITS = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0xf];
    }
    return text;
}

Result<Bytes> from_hex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return fail("odd number of digits");

    Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_digit_value(text[i]);
        const int low = hex_digit_value(text[i + 1]);
        // The text may be a key, so the error does not quote it.
        if (high < 0 || low < 0)
            return fail("invalid character at position {}", high < 0 ? i : i + 1);
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

bool is_hex(std::string_view text, size_t digits)
{
    return text.size() == digits && std::ranges::all_of(text, [](char c) { return hex_digit_value(c) >= 0; });
}

} // namespace velmora
