#pragma once

#include "common/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::host {

inline constexpr std::string_view MAIN_WINDOW = "main";

// The top left corner of a window's frame, in physical pixels.
struct Position {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const Position&) const = default;
};

// The area inside a window's frame.
struct Size {
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const Size&) const = default;
};

// A logical pixel is as many physical ones as the monitor's scale factor says.
enum class Pixels : uint8_t { Physical, Logical };

// A window with one page in it. The handle may outlive the window; every request then fails with "window not found".
//
// Any thread may call. The work is carried to the main thread while the caller waits, so a worker must not hold a
// lock that the main thread takes too.
class Window {
public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;
    bool is_main() const { return label() == MAIN_WINDOW; }

    virtual Result<bool> is_visible() const = 0; // A minimised window still counts as visible.
    virtual Result<bool> is_maximized() const = 0;
    virtual Result<Position> outer_position() const = 0;
    virtual Result<Size> inner_size() const = 0; // Physical pixels.

    virtual Result<> show() = 0;
    virtual Result<> hide() = 0;
    virtual Result<> unminimize() = 0;
    virtual Result<> focus() = 0;
    virtual Result<> set_maximized(bool maximized) = 0;
    virtual Result<> set_always_on_top(bool enabled) = 0;
    virtual Result<> set_title(const std::string& title) = 0;
    virtual Result<> set_outer_position(Position position) = 0;
    virtual Result<> set_inner_size(Size size, Pixels unit) = 0;
    virtual Result<> set_minimum_size(Size logical_size) = 0;
    virtual Result<> center() = 0;

    // As if the user had closed it. On return the window is gone and its on_destroyed has run.
    virtual Result<> close() = 0;
};

} // namespace velmora::host
