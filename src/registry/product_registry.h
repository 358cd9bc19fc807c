#pragma once

#include "common/file.h"
#include "records/registry.h"

#include <functional>

// The list of the products installed on this computer. Any thread may call.
//
// Every load and every save brings the list into line with the disk: a product whose package or receipt is gone no
// longer counts as installed. A file that cannot be read is never written over, and an invalid one is moved aside.
namespace velmora {

inline constexpr std::string_view PACKAGE_TYPE_FIRST = "protected-qzp1";
inline constexpr std::string_view PACKAGE_TYPE_CURRENT = "protected-qzp2";

Result<Path> product_registry_path();

// Both answer an empty registry when there is none to be had. Only the first stores what it answers.
ProductPackageState get_product_packages();
ProductPackageState read_product_registry();

// The only way to write: loads, changes and saves under the registry's one lock, and answers what was saved. After a
// change that fails nothing is saved. The change must not use the registry or a window, or it would wait for itself.
Result<ProductPackageState> change_product_registry(const std::function<Result<>(ProductPackageState&)>& change);

// The same for the product's record. Without one, nothing changes.
Result<ProductPackageState> change_product_record(
    std::string_view product_id, const std::function<void(ProductPackageRecord&)>& change);

bool product_ids_match(std::string_view a, std::string_view b);

// Of several records under one canonical id, the installed one; else the first. Null when there is none.
const ProductPackageRecord* find_product_record(const ProductPackageState& registry, std::string_view product_id);
ProductPackageRecord* find_product_record(ProductPackageState& registry, std::string_view product_id);

bool is_protected_product(const ProductPackageRecord& record);

// Installed from a cloud package of either generation.
bool is_installed_protected_product(const ProductPackageRecord& record);

// Its record, from a fresh load.
Result<ProductPackageRecord> installed_protected_product(std::string_view product_id);

void mark_not_installed(ProductPackageRecord& record);

// The runtime state of a product that does not run.
std::string resting_runtime_state(const ProductPackageRecord& record);

} // namespace velmora
