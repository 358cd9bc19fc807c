#include "common/product_id.h"

#include "common/text.h"

#include <algorithm>
#include <array>

namespace velmora {
namespace {

constexpr std::string_view FLAGSHIP_ID = "zenlo";
constexpr auto FLAGSHIP_ALIASES =
    std::to_array<std::string_view>({"live-zenthra", "qz-live-zenthra", "qz-live-zenthra-v1", "live-dalvory-zenthra"});

} // namespace

std::string canonical_product_id(std::string_view id)
{
    auto canonical = ascii_lower(trim(id));
    std::ranges::replace(canonical, '_', '-');
    if (std::ranges::find(FLAGSHIP_ALIASES, canonical) != FLAGSHIP_ALIASES.end())
        return std::string(FLAGSHIP_ID);
    return canonical;
}

std::string normalize_product_key(std::string_view text)
{
    std::string key;
    for (const char c : text) {
        if (is_ascii_alphanumeric(c))
            key += ascii_lower(c);
        else if (!key.empty() && !is_utf8_continuation(c))
            key += '-';
    }
    while (key.ends_with('-'))
        key.pop_back();
    return key;
}

} // namespace velmora
