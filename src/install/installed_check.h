#pragma once

#include "host/app.h"
#include "packages/protected_package.h"
#include "records/download.h"
#include "records/registry.h"

namespace velmora {

// Reads every installed byte, keeps the report in the logs and marks the registry record with the outcome.
Result<InstalledRuntimeIntegrityReport> verify_installed_protected_product(host::App& app, std::string_view product_id);

// The runtimeState of a record that is installed and whole: "running" while the product's window is open, for only
// its close sets the record back, else "installed". Windows live on the main thread, where this must run.
std::string installed_runtime_state(host::App& app, std::string_view product_id);

// The same report for a release that has just been installed, from the package's digest and checks of a moment ago.
void record_fresh_installation(
    const ProductPackageRecord& record, const ProtectedPackage& package, const std::string& package_sha256);

// The registry's name for the package's generation.
std::string package_type_of(const ProtectedPackageInspection& inspection);

} // namespace velmora
