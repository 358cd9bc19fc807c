/*
 * Gives random bytes from libsodium, raw, as hexadecimal text or as a UUID.
 */
#include "crypto/random.h"

#include "crypto/sodium.h"

#include <array>

namespace velmora {

void fill_random(std::span<uint8_t> bytes)
{
    start_sodium();
    randombytes_buf(bytes.data(), bytes.size());
}

std::string random_hex(size_t byte_count)
{
    Bytes bytes(byte_count);
    fill_random(bytes);
    return to_hex(bytes);
}

std::string random_uuid()
{
    std::array<uint8_t, 16> bytes{};
    fill_random(bytes);
    // The upper half of byte 6 becomes 4, the version, and the top bits of byte 8 become 10, the
    // variant.
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    return to_hex(bytes);
}

} // namespace velmora
