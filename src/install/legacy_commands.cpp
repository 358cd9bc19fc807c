#include "install/legacy_commands.h"

#include "common/clock.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"

namespace velmora {
namespace {

Result<ProductPackageState> change_legacy_record(std::string_view product_id, Result<> (*change)(ProductPackageRecord&))
{
    if (product_id != "live-dalvory")
        return fail("Unknown product package.");
    return change_product_registry([&](ProductPackageState& registry) {
        auto* record = find_product_record(registry, product_id);
        return record ? change(*record) : fail("Live Dalvory package record is missing.");
    });
}

} // namespace

Result<ProductPackageState> install_product_package(std::string_view product_id)
{
    return change_legacy_record(product_id, [](ProductPackageRecord&) -> Result<> {
        return fail(
            "Legacy local installation is disabled. Use the authorized Cloud Download and Installation pipeline.");
    });
}

Result<ProductPackageState> verify_product_package(std::string_view product_id)
{
    return change_legacy_record(product_id, [](ProductPackageRecord& record) -> Result<> {
        if (!is_file(install_receipt_path(record)))
            return fail("Download and install the managed product package before verification.");
        record.verified = true;
        record.last_verified_at = unix_timestamp_label();
        return {};
    });
}

Result<ProductPackageState> uninstall_product_package(std::string_view product_id)
{
    return change_legacy_record(product_id, [](ProductPackageRecord& record) {
        mark_not_installed(record);
        return Result<>();
    });
}

} // namespace velmora
