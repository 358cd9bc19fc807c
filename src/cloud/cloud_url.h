#pragma once

#include "common/url.h"

namespace velmora {

// The guard that every URL passes before a request is built from it: HTTPS, on the official domain.
Result<Url> validate_cloud_url(std::string_view text);
// The same guard in the words of the health check.
Result<Url> validate_health_url(std::string_view text);

// Whether any pair of the query is task=<task>.
bool names_task(const Url& url, std::string_view task);

} // namespace velmora
