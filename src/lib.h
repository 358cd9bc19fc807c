#pragma once

namespace velmora {

// The whole program. The event loop ends the process, so this returns only the status of a start that failed.
int run();

} // namespace velmora
