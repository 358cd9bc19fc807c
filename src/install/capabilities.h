/*
 * Declares the query for what the protected runtime can handle.
 */
#pragma once

#include "records/package.h"

namespace velmora {

ProtectedRuntimeCapabilities get_protected_runtime_capabilities();

} // namespace velmora
