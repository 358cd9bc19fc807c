#pragma once

#include "records/diagnostics.h"

namespace velmora {

// What every start prints, so that a console tells which build is running.
std::string console_banner(const BuildCommandRegistryVerification& build);

} // namespace velmora
