#pragma once

#include "host/window.h"

#include <atomic>

// Which window the user has in front of them.
namespace velmora {

// The latest launch came from a shortcut that asked for no Platform window, so the application ends with the product.
extern std::atomic<bool> silent_launch_flag;

Result<> bring_window_to_front(host::Window& window);

} // namespace velmora
