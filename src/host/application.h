#pragma once

#include "host/command.h"
#include "host/embedded_files.h"
#include "os/process.h"

namespace velmora::host {

// All that makes the host this application. The callbacks run on the main thread.
struct AppDefinition {
    // What one instance guards: every start on it hands over to the one that runs.
    Path workspace;

    // Of window "main", which is created hidden and centred. In logical pixels.
    std::string title;
    Size size;
    Size minimum_size;

    EmbeddedFiles page;
    EmbeddedFiles icons;
    std::vector<Command> commands;
    std::vector<std::string_view> held_events; // See Bridge.

    // Once "main" exists, and before any command is served.
    std::function<void(App&)> setup;
    // Before any window closes, while it can still be measured.
    std::function<void(Window&)> on_close_requested;
    std::function<void(App&, const os::CommandLine&)> on_second_instance;
    // Once every window has gone: asks the work that must not be cut short by the end of the process to stop, and
    // answers whether some still runs. Asked again, while the main thread serves the workers, until it answers false
    // or a few seconds have passed.
    std::function<bool()> stop_unfinished_work;
};

// Runs the application and ends the process, or hands the command line to the instance that already runs and ends it
// with status 0. Returns only when it could do neither. The toolkit's library defines it.
Error run_application(const AppDefinition& definition);

} // namespace velmora::host
