#pragma once

#include "records/update.h"

namespace velmora {

// Step 1, on a worker thread. Asks the public catalogue for the channel's newest release, and records the answer with
// the evidence for it, or the failure. Beside a running download it records nothing but a failure's text.
Result<PlatformUpdateDiscoveryResult> discover_platform_update();

} // namespace velmora
