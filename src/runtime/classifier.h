#pragma once

#include "json/value.h"

namespace velmora {

// No model ships with the Platform. The answer tells a caller that speaks the contract to use its own.
json::Value classify_dalvory_grid(const json::Value& payload);

} // namespace velmora
