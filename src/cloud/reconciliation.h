#pragma once

#include "records/cloud.h"

// Stamps each record of the product registry with the release that the catalogue holds to be the right one for it.
namespace velmora {

// The manifest has been validated. Answers the registry as it was saved, and leaves a report in the Logs folder.
Result<ProductPackageState> run_release_reconciliation(const CloudProductManifest& manifest);

// The same against the cached manifest.
Result<ReleaseReconciliationResult> reconcile_authoritative_package_releases();

// Whether the product goes by that id, its own or one of its aliases.
bool matches_product_id(const ProductManifestEntry& product, std::string_view id);

} // namespace velmora
