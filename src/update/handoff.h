#pragma once

#include "host/app.h"
#include "records/update.h"

namespace velmora {

// Step 3, on the main thread, after a verified download. Proves the staged installer once more, takes a snapshot of the
// executable, starts the hand-off script and ends the application. After a failure the update is still "ready".
Result<PlatformUpdateHandoffResult> install_platform_update(host::App& app);

} // namespace velmora
