#pragma once

#include "records/cloud.h"

namespace velmora {

// One timed request without a session. Any status is an answer; only the lack of one is an error.
Result<CloudHealthResult> cloud_health_check(std::string_view url);

} // namespace velmora
