#pragma once

#include "host/command.h"

namespace velmora {

// The whole contract between the page and the back end.
std::vector<host::Command> command_table();

} // namespace velmora
