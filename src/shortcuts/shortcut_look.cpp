#include "shortcuts/shortcut_look.h"

#include "common/text.h"
#include "embedded/product-icon.svg.h"

#include <algorithm>

namespace velmora {
namespace {

// At four bytes a character this leaves room for a number and the extensions within the 255 bytes of a file name.
constexpr size_t LONGEST_NAME = 56;

bool is_unfit_for_file_name(char c)
{
    return is_ascii_control(c) || std::string_view(R"(<>:"/\|?*)").contains(c);
}

} // namespace

std::string shortcut_name(std::string_view product_name, std::string_view key)
{
    std::string name(product_name);
    std::ranges::replace_if(name, is_unfit_for_file_name, ' ');
    name = join(split_words(name), " ");
    name.erase(0, name.find_first_not_of(". "));
    return std::string(trim(first_characters(name.empty() ? key : name, LONGEST_NAME)));
}

std::string product_icon(std::string_view product_name, std::string_view key)
{
    std::string initials;
    for (const auto word : split_words(product_name)) {
        if (is_ascii_alphanumeric(word.front()) && initials.size() < 2)
            initials += word.front();
    }
    return replace_all(
        PRODUCT_ICON_TEMPLATE, "{initials}", ascii_upper(initials.empty() ? key.substr(0, 1) : initials));
}

} // namespace velmora
