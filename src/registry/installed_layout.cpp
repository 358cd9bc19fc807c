#include "registry/installed_layout.h"

#include "common/product_id.h"
#include "common/text.h"
#include "storage/folders.h"

namespace velmora {
namespace {

Path in_release_folder(const ProductPackageRecord& record, std::string_view name)
{
    return record.install_path && !is_blank(*record.install_path) ? Path(*record.install_path) / name : Path();
}

} // namespace

Path protected_runtime_root()
{
    return programdata_root() / "ProtectedRuntime";
}

Path product_releases_folder(std::string_view product_id)
{
    return protected_runtime_root() / product_key(product_id) / RELEASES_FOLDER_NAME;
}

Path product_runtime_cache(std::string_view product_id)
{
    return protected_runtime_root() / product_key(product_id) / RUNTIME_CACHE_NAME;
}

Path trusted_modules_root()
{
    return programdata_root() / "TrustedModules";
}

Path product_modules_folder(std::string_view product_id)
{
    return trusted_modules_root() / product_key(product_id);
}

Path installed_package_path(const ProductPackageRecord& record)
{
    return in_release_folder(record, record.entry_point);
}

Path install_receipt_path(const ProductPackageRecord& record)
{
    return in_release_folder(record, INSTALL_RECEIPT_NAME);
}

} // namespace velmora
