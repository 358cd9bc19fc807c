#pragma once

#include "common/result.h"

#include <string>
#include <string_view>

namespace velmora {

// The normal form of a domain, an IPv4 address in any of its spellings, or an IPv6 address in brackets.
Result<std::string> parse_url_host(std::string_view host);

// The host of a scheme that the URL standard does not know: it keeps its case and its escapes.
Result<std::string> parse_opaque_url_host(std::string_view host);

} // namespace velmora
