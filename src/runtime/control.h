#pragma once

#include "host/app.h"
#include "records/runtime.h"

// What the page can do with a running product.
namespace velmora {

Result<RuntimeLifecycleStatus> heartbeat_runtime_session(host::App& app, std::string_view product_id);
Result<SecureRuntimeStatus> focus_secure_runtime(host::App& app, std::string_view product_id);

// Succeeds also when the product does not run. A launch of it that is under way is stopped.
Result<SecureRuntimeStatus> stop_secure_runtime(host::App& app, std::string_view product_id);

} // namespace velmora
