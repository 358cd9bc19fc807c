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
