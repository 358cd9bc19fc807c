#pragma once

#include <string>
#include <string_view>

// Where pages come from, and where each kind of window may go. The addresses are the web view's own, so normalised.
namespace velmora::host {

inline constexpr const char* PLATFORM_SCHEME = "velmora";
inline constexpr const char* PRODUCT_SCHEME = "velmora-product";

inline constexpr std::string_view PLATFORM_ORIGIN = "velmora://localhost";
std::string product_origin(std::string_view window_label);

bool has_origin(std::string_view url, std::string_view origin);
// The scheme and host of an address, without what may carry a secret or a page's content: user name and password,
// path, query and data.
std::string origin_of(std::string_view url);

// The web view does not say which frame wants to navigate, so these hold for all frames.
bool main_window_may_load(std::string_view url);
bool product_window_may_load(std::string_view window_label, std::string_view url);

} // namespace velmora::host
