#pragma once

#include "cloud/http_client.h"

namespace velmora {

bool is_redirect(uint16_t status);

// Turns the request into the one for the next hop, or says why that hop must not be taken, without naming it.
Result<> follow_redirect(HttpRequest& request, uint16_t status, const std::string& location);

} // namespace velmora
