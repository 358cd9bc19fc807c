#include "common/text.h"
#include "packages/protected_package.h"
#include "support/raw_zip.h"

#include <cstdlib>

namespace velmora {
namespace {

// A mutation inside a real archive rarely survives its checksum. So any input that is no archive describes one:
// entries apart by form feeds, each a name, a line feed and the content.
std::string as_archive(std::string_view input)
{
    if (input.starts_with("PK"))
        return std::string(input);
    std::vector<RawEntry> entries;
    for (const auto piece : split(input, '\f')) {
        const auto name = piece.substr(0, piece.find('\n'));
        entries.push_back({std::string(name), std::string(piece.substr(std::min(name.size() + 1, piece.size())))});
    }
    return raw_zip(entries);
}

Result<ProtectedPackageInspection> inspect(std::string_view bytes)
{
    return TRY(ProtectedPackage::open(TRY(ZipReader::open(bytes_of(bytes))), PayloadCheck::Keep)).inspection();
}

} // namespace
} // namespace velmora

// No seed is signed, so nothing may be accepted; and whatever the report quotes must be fit to send to the page.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velmora;
    const auto report = inspect(as_archive(text_of({data, size})));
    if (report && (report->accepted || report->package_signature_verified || !json::parse(json::compact(*report))))
        std::abort();
    return 0;
}
