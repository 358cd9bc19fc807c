#pragma once

#include "common/file.h"
#include "host/window.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::host {

// Asked on the main thread before each navigation; false cancels it.
using NavigationFilter = std::function<bool(std::string_view url)>;

// A window for a page that is not ours. It has no way to call a command or to hear an event.
struct ProductWindowSpec {
    // Of a to z, 0 to 9 and "-". It also names the page's origin, and so its storage, which outlives the window.
    std::string label;
    std::string title;
    Size size; // Logical pixels.
    // Served to this window alone, beginning with index.html. Nothing outside it is, not through a link either.
    Path folder;
    // Runs in the top frame before the page's own scripts. The host defines no __HOST_BRIDGE__ of its own there.
    std::string startup_script;
    NavigationFilter allows_navigation;
    // Runs once, on the main thread, when the window can no longer be found: after a close, and when the application
    // exits. Not for a window that could not be opened.
    std::function<void()> on_destroyed;
    // Refused when a stop has been asked by the time the window would open, which is on the main thread.
    std::stop_token stop;
};

// The running application, as operations see it. Any thread may call, on the terms given for Window.
class App {
public:
    virtual ~App() = default;

    // Never waits. The page hears events in the order in which they were sent.
    virtual void emit(std::string_view event, std::string payload_json) = 0;

    virtual std::vector<std::shared_ptr<Window>> windows() = 0;
    std::shared_ptr<Window> find_window(std::string_view label); // Null when there is none.

    // Centred and shown. Fails when the label is taken.
    virtual Result<std::shared_ptr<Window>> open_product_window(ProductWindowSpec spec) = 0;

    // Returns at once; the process ends when the main thread has finished what it is doing and the unfinished work of
    // AppDefinition has stopped. Closing the last window, hidden ones counted, does the same with status 0. No window
    // opens after either.
    virtual void exit(int status) = 0;
};

} // namespace velmora::host
