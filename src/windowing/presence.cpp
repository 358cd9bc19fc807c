/*
 * Shows, restores and focuses a window in that order, stopping at the first failure, and defines
 * the silent-launch flag.
 */
#include "windowing/presence.h"

namespace velmora {

constinit std::atomic<bool> silent_launch_flag = false;

Result<> bring_window_to_front(host::Window& window)
{
    TRY(window.show().context("Cannot show protected product window"));
    TRY(window.unminimize().context("Cannot restore protected product window"));
    return window.focus().context("Cannot bring protected product to front");
}

} // namespace velmora
