#pragma once

#include "host/app.h"
#include "records/download.h"

namespace velmora {

// Installs a package in place of whatever release the product had, still encrypted. Runs on the main thread, so one
// installation at a time.
Result<ProtectedInstallationResult> install_protected_product_package(
    host::App& app, std::string_view package_path, const std::string& package_id, uint64_t revision);

} // namespace velmora
