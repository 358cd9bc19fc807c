#pragma once

#include "json/json.h"

namespace velmora {

// desktop-window.json. The initial values are those of absent keys, not the size of a first window.
struct DesktopWindowSettings {
    bool always_on_top = false;
    std::optional<int32_t> x; // The position is that of the frame, the size that of the content.
    std::optional<int32_t> y;
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;
    bool maximized = false;
    std::string window_mode = "normal";

    bool operator==(const DesktopWindowSettings&) const = default;
};

template <>
inline constexpr auto json::schema<DesktopWindowSettings> = json::record(
    "DesktopWindowSettings",
    json::required("alwaysOnTop", &DesktopWindowSettings::always_on_top),
    json::nullable("x", &DesktopWindowSettings::x),
    json::nullable("y", &DesktopWindowSettings::y),
    json::nullable("width", &DesktopWindowSettings::width),
    json::nullable("height", &DesktopWindowSettings::height),
    json::required("maximized", &DesktopWindowSettings::maximized),
    json::defaulted("windowMode", &DesktopWindowSettings::window_mode));

// What the command line of this start, or of a second one, asks for.
struct LaunchRequest {
    bool requested = false;
    std::string product_id;
    bool silent = false;

    bool operator==(const LaunchRequest&) const = default;
};

template <>
inline constexpr auto json::schema<LaunchRequest> = json::record(
    "LaunchRequest",
    json::required("requested", &LaunchRequest::requested),
    json::required("productId", &LaunchRequest::product_id),
    json::required("silent", &LaunchRequest::silent));

} // namespace velmora
