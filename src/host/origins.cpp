#include "host/origins.h"

#include <fmt/core.h>

namespace velmora::host {

std::string product_origin(std::string_view window_label)
{
    return fmt::format("{}://{}", PRODUCT_SCHEME, window_label);
}

bool has_origin(std::string_view url, std::string_view origin)
{
    return url.starts_with(origin) && url.substr(origin.size()).starts_with('/');
}

std::string origin_of(std::string_view url)
{
    // A blob's address is that of the page which made it, behind a scheme of its own.
    constexpr std::string_view BLOB = "blob:";
    const auto address = url.starts_with(BLOB) ? url.substr(BLOB.size()) : url;
    const auto blob = url.substr(0, url.size() - address.size());
    const auto scheme = address.substr(0, address.find(':') + 1);
    const auto rest = address.substr(scheme.size());
    if (scheme.empty() || !rest.starts_with("//"))
        return fmt::format("{}{}", blob, scheme);
    auto authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (const auto user = authority.rfind('@'); user != std::string_view::npos)
        authority.remove_prefix(user + 1);
    return fmt::format("{}{}//{}", blob, scheme, authority);
}

bool main_window_may_load(std::string_view url)
{
    // The other two are for inner frames whose content the page itself supplies.
    return has_origin(url, PLATFORM_ORIGIN) || url == "about:srcdoc" || url.starts_with("data:");
}

bool product_window_may_load(std::string_view window_label, std::string_view url)
{
    const auto scheme = url.substr(0, url.find(':'));
    if (scheme == PRODUCT_SCHEME)
        return has_origin(url, product_origin(window_label));
    return scheme != PLATFORM_SCHEME && scheme != "file";
}

} // namespace velmora::host
