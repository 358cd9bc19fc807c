#pragma once

#include "common/result.h"

namespace velmora {

// Step 5, at every start, before the page can send a command. Only the running version proves that an installer did its
// work. A plan that did not come true is kept, and is judged again at the next start; so is one that a living process
// still holds, whose update has not ended.
Result<> reconcile_pending_platform_update();

} // namespace velmora
