#pragma once

#include "records/cloud.h"

namespace velmora {

// The body of the cloud's answer: a manifest, or an object that holds one as "manifest". Not yet validated.
Result<CloudProductManifest> read_manifest_answer(std::string_view body);

// The signed-in customer's products: from the cache unless a refresh is asked for, else from the cloud, and from the
// cache again when the cloud fails. The registry is reconciled with whichever manifest is answered.
Result<CloudManifestLoadResult> load_cloud_product_manifest(std::string_view url, bool force_refresh);

} // namespace velmora
