#include "crypto/base64.h"

#include "crypto/sodium.h"

#include <algorithm>

namespace velmora {
namespace {

Result<Bytes> decode(std::string_view text, int variant)
{
    // Where char is signed, libsodium 1.0.18 takes every byte above 127 for the last symbol of the alphabet.
    const bool ascii = std::ranges::all_of(bytes_of(text), [](uint8_t byte) { return byte < 0x80; });
    Bytes bytes(text.size() + 1);
    size_t size = 0;
    if (!ascii
        || sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, nullptr, variant)
            != 0)
        return fail("invalid symbol, length or padding");
    bytes.resize(size);
    return bytes;
}

} // namespace

Result<Bytes> from_base64(std::string_view text)
{
    return decode(text, sodium_base64_VARIANT_ORIGINAL);
}

Result<Bytes> from_base64_url(std::string_view text)
{
    return decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

} // namespace velmora
