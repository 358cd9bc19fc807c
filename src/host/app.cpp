#include "host/app.h"

namespace velmora::host {

std::shared_ptr<Window> App::find_window(std::string_view label)
{
    for (auto& window : windows()) {
        if (window->label() == label)
            return std::move(window);
    }
    return nullptr;
}

} // namespace velmora::host
