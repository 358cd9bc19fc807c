/*
 * Writes a ZIP byte by byte, so that tests can make archives that a library would refuse to write.
 * Each entry adds a local header and its data to the body and a matching record to the central
 * directory, which follows the body and is closed by the end record. Names, duplicates and
 * declared sizes are not checked.
 */
#include "support/raw_zip.h"

#include "common/bytes.h"

#include <zlib.h>

namespace velmora {
namespace {

std::string little_endian(uint64_t value, int size)
{
    std::string bytes;
    // The lowest byte goes first, and bytes beyond the size are cut off: 0x314 in two bytes
    // becomes 0x14, 0x03.
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

std::string u16(uint64_t value)
{
    return little_endian(value, 2);
}

std::string u32(uint64_t value)
{
    return little_endian(value, 4);
}

std::string raw_deflate(std::string_view content)
{
    Bytes packed(compressBound(content.size()));
    uLongf size = packed.size();
    // Yields a zlib stream: 2 bytes of header, the deflate data and 4 bytes of checksum. From a
    // stream of 100 bytes, the 94 after the header are kept.
    compress(packed.data(), &size, bytes_of(content).data(), content.size());
    return std::string(text_of(packed).substr(2, size - 6)); // Without zlib's header and checksum.
}

} // namespace

std::string raw_zip(const std::vector<RawEntry>& entries)
{
    constexpr uint16_t ENCRYPTED = 0x1;
    constexpr uint16_t UTF8_NAME = 0x800;
    constexpr uint16_t MADE_ON_UNIX = 0x314;

    std::string body;
    std::string directory;
    for (const auto& entry : entries) {
        const auto data = entry.deflated ? raw_deflate(entry.content) : entry.content;
        // Both headers share this run of fields. The checksum is that of the plain content even
        // when a false size is declared.
        const auto facts = u16(20) + u16(UTF8_NAME | (entry.encrypted ? ENCRYPTED : 0)) + u16(entry.deflated ? 8 : 0)
            + u16(0) + u16(0x21) + u32(crc32_z(0, bytes_of(entry.content).data(), entry.content.size()))
            + u32(data.size()) + u32(entry.declared_size.value_or(entry.content.size())) + u16(entry.name.size())
            + u16(0);
        // Must precede the append to the body, whose size is still the offset of this entry's
        // local header. After a first entry with a 4-byte name and 10 stored bytes, the second
        // gets 30 + 4 + 10 = 44. The Unix mode belongs in the upper half of the attributes.
        directory += "PK\1\2" + u16(MADE_ON_UNIX) + facts + u16(0) + u16(0) + u16(0) + u32(entry.mode << 16)
            + u32(body.size()) + entry.name;
        body.append("PK\3\4").append(facts).append(entry.name).append(data);
    }
    return body + directory + "PK\5\6" + u32(0) + u16(entries.size()) + u16(entries.size()) + u32(directory.size())
        + u32(body.size()) + u16(0);
}

} // namespace velmora
