#pragma once

#include "common/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline constexpr uint64_t KIB = 1024;
inline constexpr uint64_t MIB = 1024 * KIB;
inline constexpr uint64_t GIB = 1024 * MIB;

inline ByteView bytes_of(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view text_of(ByteView bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// 0 to 15, or -1 for any other character.
constexpr int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hexadecimal text is written in lower case and read in either.
std::string to_hex(ByteView bytes);
Result<Bytes> from_hex(std::string_view text);
bool is_hex(std::string_view text, size_t digits);

inline bool is_sha256_hex(std::string_view text)
{
    return is_hex(text, 64);
}

} // namespace velmora
