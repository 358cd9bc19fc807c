#pragma once

#include "host/app.h"
#include "records/runtime.h"

// Starts an installed product in a window of its own, or brings the one it has to the front. Any thread may call.
namespace velmora {

// The current generation ignores the key.
Result<ProtectedLaunchResult> launch_installed_protected_product(
    host::App& app, std::string_view product_id, std::string_view content_key_hex);

// For the signed-in customer. The cloud hands out no content key, so this starts the current generation only.
Result<ProtectedLaunchResult> launch_protected_product_with_cloud_grant(host::App& app, std::string_view product_id);

} // namespace velmora
