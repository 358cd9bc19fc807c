#pragma once

#include "common/result.h"
#include "records/catalogue.h"

namespace velmora {

// The gate that every manifest passes, from the cloud or from the cache. Gives the text of the first rule broken, or
// the manifest in its one form: enumerations in one case, each product's primary release first and repeated in the
// product, `platform_supported` set.
Result<CloudProductManifest> validate_cloud_product_manifest(CloudProductManifest manifest);

} // namespace velmora
