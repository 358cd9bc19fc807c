/*
 * Reads dotted versions strictly, leniently or as mere digits. All three ways share one splitter,
 * which trims the text and drops everything from the first "-" or "+". The strict reader only
 * checks the pieces and leaves their conversion to the lenient one.
 */
#include "common/version.h"

#include "common/text.h"

#include <algorithm>

namespace velmora {
namespace {

std::vector<std::string_view> version_pieces(std::string_view text)
{
    text = trim(text);
    return split(text.substr(0, text.find_first_of("-+")), '.');
}

bool has_three_pieces(std::string_view text, auto is_acceptable)
{
    const auto pieces = version_pieces(text);
    return pieces.size() == 3 && std::ranges::all_of(pieces, is_acceptable);
}

} // namespace

Result<Version> parse_semantic_version(std::string_view text)
{
    if (!has_three_pieces(text, [](auto piece) { return parse_integer<uint64_t>(piece).has_value(); }))
        return fail("Invalid semantic version: {}", text);
    return version_sort_key(text);
}

Version version_sort_key(std::string_view text)
{
    auto pieces = version_pieces(text);
    pieces.resize(3);
    const auto number = [&](size_t i) { return parse_integer<uint64_t>(pieces[i]).value_or(0); };
    return {number(0), number(1), number(2)};
}

bool is_valid_platform_version(std::string_view text)
{
    return has_three_pieces(
        text, [](auto piece) { return !piece.empty() && std::ranges::all_of(piece, is_ascii_digit); });
}

} // namespace velmora
