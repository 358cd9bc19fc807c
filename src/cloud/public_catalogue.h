#pragma once

#include "common/result.h"
#include "json/value.h"

namespace velmora {

// The maker's products as anyone may see them: the cloud's whole answer, neither typed nor cached.
Result<json::Value> load_public_product_catalog(std::string_view url);

} // namespace velmora
