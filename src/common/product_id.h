#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The one spelling of a product id: trimmed, lower case, "-" for "_", and the flagship's historic ids folded into one.
std::string canonical_product_id(std::string_view id);

// Any text as a safe file name: only a to z, 0 to 9 and inner "-". May be empty.
std::string normalize_product_key(std::string_view text);

// Names a product in folders, files and window labels.
inline std::string product_key(std::string_view id)
{
    return normalize_product_key(canonical_product_id(id));
}

inline std::string product_window_label(std::string_view id)
{
    return "product-" + product_key(id);
}

} // namespace velmora
