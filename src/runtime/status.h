#pragma once

#include "host/app.h"
#include "records/runtime.h"

// An id that matches nothing is answered as a product that is not installed and does not run.
namespace velmora {

// From memory alone, so the page may poll it.
RuntimeLifecycleStatus get_secure_runtime_lifecycle_status(host::App& app, std::string_view product_id);

// Checks the installed package afresh, which reads all of it.
SecureRuntimeStatus get_secure_runtime_status(host::App& app, std::string_view product_id);
std::vector<SecureRuntimeStatus> get_running_secure_runtimes(host::App& app);

} // namespace velmora
