#include "common/build_settings.h"

namespace velmora {

// Compiled into each executable, so that one build can test both the customer's and the developer's program.
constinit const bool PRODUCTION_MODE = VELMORA_DEVELOPMENT == 0;

} // namespace velmora
