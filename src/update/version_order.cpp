/*
 * Orders version texts by cutting one numeric piece at a time off both and comparing each pair
 * until two differ.
 */
#include "update/version_order.h"

#include "common/build_settings.h"
#include "common/text.h"

#include <cstdint>

namespace velmora {
namespace {

uint64_t take_piece(std::string_view& version)
{
    const auto end = version.find_first_of(".+-");
    const auto piece = version.substr(0, end);
    version.remove_prefix(end == std::string_view::npos ? version.size() : end + 1);
    return parse_integer<uint64_t>(piece).value_or(0);
}

} // namespace

int compare_platform_versions(std::string_view a, std::string_view b)
{
    a = trim(a);
    b = trim(b);
    // Runs until both texts are used up. For 2.7 against 2.7.1 the third round compares 0 with 1
    // and gives -1.
    while (!a.empty() || !b.empty()) {
        const auto piece_of_a = take_piece(a);
        const auto piece_of_b = take_piece(b);
        if (piece_of_a != piece_of_b)
            return piece_of_a > piece_of_b ? 1 : -1;
    }
    return 0;
}

bool is_newer_than_running_platform(std::string_view version)
{
    return compare_platform_versions(version, PLATFORM_VERSION) > 0;
}

} // namespace velmora
