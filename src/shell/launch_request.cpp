/*
 * Reads a product launch out of a command line and acts on one that a second start hands over. The
 * same parser serves this process's own start and a later one, so both accept the same ids.
 */
#include "shell/launch_request.h"

#include "common/product_id.h"
#include "windowing/presence.h"

namespace velmora {

LaunchRequest parse_launch_request_args(const os::CommandLine& command_line)
{
    std::string product_id;
    bool silent = false;
    // Starts past the program's own name. An id is consumed together with its flag, so it is not
    // read as a flag itself, and of several "--launch-product" pairs the last one counts.
    for (size_t i = 1; i < command_line.size(); ++i) {
        if (command_line[i] == "--silent")
            silent = true;
        else if (command_line[i] == "--launch-product" && i + 1 < command_line.size())
            product_id = canonical_product_id(command_line[++i]);
    }
    // An id that normalizing would still change is refused, and the start then counts as an
    // ordinary one.
    if (product_id.empty() || normalize_product_key(product_id) != product_id)
        return {.silent = silent};
    return {.requested = true, .product_id = product_id, .silent = silent};
}

LaunchRequest get_startup_launch_request()
{
    return parse_launch_request_args(os::current_command_line());
}

bool is_silent_start()
{
    const auto request = get_startup_launch_request();
    // "--silent" without an accepted product is not a silent start, since no launch would follow
    // from it.
    return request.requested && request.silent;
}

void on_second_instance(host::App& app, const os::CommandLine& command_line)
{
    if (const auto request = parse_launch_request_args(command_line); request.requested) {
        // Set before the event goes out, so that the flag already fits this request when the page
        // reacts.
        silent_launch_flag = request.silent;
        app.emit(SHORTCUT_LAUNCH_EVENT, json::compact(request));
    } else if (const auto main = app.find_window(host::MAIN_WINDOW)) {
        silent_launch_flag = false;
        best_effort(bring_window_to_front(*main));
    }
}

} // namespace velmora
