/*
 * Turns the host part of a URL into one normal spelling or refuses it. A bracketed host goes to
 * the IPv6 reader. For the other hosts, parse_url_host decodes escapes, lower-cases, checks the
 * characters and lets the last label decide between a domain and an IPv4 address. Addresses are
 * read into integers and written anew from them, so different spellings of one address give the
 * same text. The opaque reader shares the IPv6 path and the forbidden characters, but otherwise
 * returns its input unchanged.
 */
#include "common/url_host.h"

#include "common/bytes.h"
#include "common/text.h"
#include "common/url.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace velmora {
namespace {

using namespace std::string_view_literals;
using Ipv6Groups = std::vector<uint16_t>;

// The list begins with a NUL, so the "sv" suffix is needed: without it the length would be counted
// up to that NUL and the list would be empty.
constexpr auto FORBIDDEN_IN_HOST = "\0\t\n\r #/:<>?@[\\]^|"sv;
constexpr size_t IPV6_GROUPS = 8;

// Decimal, octal after "0" or hexadecimal after "0x". One that is too large for any address saturates.
std::optional<uint64_t> ipv4_number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // Only a lower-case "0x" is looked for, because parse_url_host has lower-cased the domain by
    // now. The octal "0" is left in place, as it does not change the value.
    const int base = text.starts_with("0x") ? 16 : text.starts_with('0') ? 8 : 10;
    text.remove_prefix(base == 16 ? 2 : 0);
    if (!std::ranges::all_of(text, [&](char c) { return hex_digit_value(c) >= 0 && hex_digit_value(c) < base; }))
        return std::nullopt;
    // A bare "0x" counts as 0. The digits are known to suit the base, so a failure is taken for
    // overflow, and the maximum then fails the width check in ipv4_address.
    return text.empty() ? 0 : parse_integer<uint64_t>(text, base).value_or(std::numeric_limits<uint64_t>::max());
}

bool is_number(std::string_view label)
{
    return ipv4_number(label) || (!label.empty() && std::ranges::all_of(label, is_ascii_digit));
}

// Each number is one byte, except the last, which fills the rest.
Result<std::string> ipv4_address(const std::vector<std::string_view>& labels)
{
    if (labels.size() > 4)
        return fail("invalid IPv4 address");
    uint64_t address = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        // In "127.1" the first number gets 8 bits and the last 32 - 8 = 24, which gives 127.0.0.1.
        // A single label gets all 32.
        const size_t bits = i + 1 < labels.size() ? 8 : 32 - 8 * i;
        const auto number = ipv4_number(labels[i]);
        if (!number || *number >> bits != 0)
            return fail("invalid IPv4 address");
        address = address << bits | *number;
    }
    return fmt::format("{}.{}.{}.{}", address >> 24, address >> 16 & 0xff, address >> 8 & 0xff, address & 0xff);
}

bool append_dotted_groups(Ipv6Groups& groups, std::string_view text)
{
    Bytes bytes;
    for (const auto piece : split(text, '.')) {
        const auto byte = parse_integer<uint8_t>(piece);
        // Stricter than ipv4_number: a leading zero is refused here, not read as octal.
        if (!byte || (piece.size() > 1 && piece[0] == '0'))
            return false;
        bytes.push_back(*byte);
    }
    if (bytes.size() != 4)
        return false;
    groups.push_back(static_cast<uint16_t>(bytes[0] << 8 | bytes[1]));
    groups.push_back(static_cast<uint16_t>(bytes[2] << 8 | bytes[3]));
    return true;
}

// The groups on one side of "::". Only the address's end may be written as an IPv4 address.
std::optional<Ipv6Groups> ipv6_groups(std::string_view text, bool ends_address)
{
    Ipv6Groups groups;
    if (text.empty())
        return groups;
    const auto pieces = split(text, ':');
    for (const auto& piece : pieces) {
        // The last piece is recognised by its address, so the loop must take pieces by reference.
        // The size check refuses a group such as "00001", whose value alone would fit.
        if (const auto group = parse_integer<uint16_t>(piece, 16); group && piece.size() <= 4)
            groups.push_back(*group);
        else if (!ends_address || &piece != &pieces.back() || !append_dotted_groups(groups, piece))
            return std::nullopt;
    }
    return groups;
}

// The first of the longest runs of two or more zeros is written "::".
std::string ipv6_text(const Ipv6Groups& groups)
{
    // Trying long runs first finds the longest, and search_n finds its first place:
    // 1:0:0:2:0:0:0:3 becomes [1:0:0:2::3]. A single zero stays "0".
    for (auto length = std::ssize(groups); length >= 2; --length) {
        if (const auto zeros = std::ranges::search_n(groups, length, 0)) {
            return fmt::format("[{:x}::{:x}]", fmt::join(groups.begin(), zeros.begin(), ":"),
                fmt::join(zeros.end(), groups.end(), ":"));
        }
    }
    return fmt::format("[{:x}]", fmt::join(groups, ":"));
}

Result<std::string> ipv6_address(std::string_view bracketed)
{
    if (!bracketed.ends_with(']'))
        return fail("invalid IPv6 address");
    // The text has at least two characters here, since a lone "[" fails the check above, so the
    // subtraction cannot wrap.
    const auto text = bracketed.substr(1, bracketed.size() - 2);
    const size_t gap = text.find("::");
    const bool has_gap = gap != std::string_view::npos;

    auto groups = ipv6_groups(text.substr(0, gap), !has_gap);
    const auto tail = ipv6_groups(has_gap ? text.substr(gap + 2) : "", true);
    // With "::" at most seven groups may be written, because the gap stands for at least one.
    if (!groups || !tail || (has_gap ? groups->size() + tail->size() >= IPV6_GROUPS : groups->size() != IPV6_GROUPS))
        return fail("invalid IPv6 address");
    // The new groups are zeros and the tail overwrites the last of them: "1::2:3" becomes
    // 1:0:0:0:0:0:2:3. Without a gap the tail is empty and nothing changes.
    groups->resize(IPV6_GROUPS);
    std::ranges::copy_backward(*tail, groups->end());
    return ipv6_text(*groups);
}

} // namespace

Result<std::string> parse_url_host(std::string_view host)
{
    if (host.starts_with('['))
        return ipv6_address(host);

    // Decoding comes before the checks, so that "%2F" is refused just as "/" is.
    auto domain = ascii_lower(percent_decode(host));
    if (std::ranges::any_of(domain, [](char c) { return static_cast<uint8_t>(c) >= 0x80; }))
        return fail("invalid international domain name");
    // A "%" that is left after decoding is refused too: "%2541" becomes "%41", which a second
    // decoding would change again.
    if (std::ranges::any_of(
            domain, [](char c) { return is_ascii_control(c) || c == '%' || FORBIDDEN_IN_HOST.contains(c); }))
        return fail("invalid domain character");

    // One final dot is ignored when looking for a number, but a domain that is returned keeps it.
    auto labels = split(domain, '.');
    if (labels.size() > 1 && labels.back().empty())
        labels.pop_back();
    if (is_number(labels.back()))
        return ipv4_address(labels);
    return domain;
}

Result<std::string> parse_opaque_url_host(std::string_view host)
{
    if (host.starts_with('['))
        return ipv6_address(host);
    if (host.find_first_of(FORBIDDEN_IN_HOST) != std::string_view::npos)
        return fail("invalid domain character");
    return std::string(host);
}

} // namespace velmora
