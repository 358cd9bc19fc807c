#pragma once

#include "common/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// An absolute URL, read and normalised as the WHATWG standard says, and so as a browser would. Guard the members and
// pass on only text(): another parser may find a different host in the text that was received.
// Hosts outside ASCII are refused.
struct Url {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<std::string> host;
    std::optional<uint16_t> port; // Never the scheme's default.
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    static Result<Url> parse(std::string_view text);

    std::string text() const;

    // The first value of that name, decoded as a form's.
    std::optional<std::string> query_value(std::string_view name) const;
};

// Gives bytes, which need not be UTF-8. A "%" that begins no escape stays.
std::string percent_decode(std::string_view text);

// Escapes everything but letters, digits and "-._~".
std::string percent_encode(std::string_view text);

} // namespace velmora
