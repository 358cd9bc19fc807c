#pragma once

#include <string>
#include <string_view>

// What the customer sees of a shortcut. A product's name comes from its package and may hold anything.
namespace velmora {

// Fit to be a visible file's name on any file system; the product key when nothing of the name is.
std::string shortcut_name(std::string_view product_name, std::string_view key);

// An SVG tile with the product's initials. Its own artwork is encrypted, and stays so.
std::string product_icon(std::string_view product_name, std::string_view key);

} // namespace velmora
