#pragma once

#include "records/cloud.h"

// The account tasks. Each waits for the cloud, so it runs on a worker. A refusal is an answer, not an error.
namespace velmora {

Result<CloudApiResponse> cloud_authenticate(std::string_view url, std::string_view username_or_email,
    std::string_view password, std::string_view device_name, bool remember_me);

// Refreshes a session that the cloud accepts and forgets one that it refuses. Without an answer the session stays.
Result<CloudApiResponse> validate_cloud_auth_state(std::string_view url);

// Signs out on this computer before the cloud is told, and whatever it says.
Result<bool> cloud_logout(std::string_view url);

} // namespace velmora
