#pragma once

#include "host/app.h"
#include "os/process.h"
#include "records/window.h"

// A desktop shortcut starts the program with "--launch-product <id> --silent". The page carries the launch out.
namespace velmora {

inline constexpr std::string_view SHORTCUT_LAUNCH_EVENT = "qz://product-shortcut-launch";

LaunchRequest parse_launch_request_args(const os::CommandLine& command_line);

// Of this process; a later start never changes it.
LaunchRequest get_startup_launch_request();

// This process was started for a product alone, and shows no window of its own.
bool is_silent_start();

void on_second_instance(host::App& app, const os::CommandLine& command_line);

} // namespace velmora
