#pragma once

#include "host/app.h"

namespace velmora {

// Settles what earlier runs left behind, then brings up window "main". No failure here stops the start.
void setup_hook(host::App& app);

} // namespace velmora
