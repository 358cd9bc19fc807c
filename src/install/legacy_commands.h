#pragma once

#include "records/registry.h"

// From the time before cloud delivery. They know one product, and change only its registry record.
namespace velmora {

// Always refuses. It also serves as repair_product_package.
Result<ProductPackageState> install_product_package(std::string_view product_id);

Result<ProductPackageState> verify_product_package(std::string_view product_id);
Result<ProductPackageState> uninstall_product_package(std::string_view product_id);

} // namespace velmora
