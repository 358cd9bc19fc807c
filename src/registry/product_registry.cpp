#include "registry/product_registry.h"

#include "common/build_settings.h"
#include "common/clock.h"
#include "common/product_id.h"
#include "common/text.h"
#include "json/json.h"
#include "registry/installed_layout.h"
#include "shortcuts/desktop_shortcut.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/replace_file.h"

#include <algorithm>
#include <mutex>

namespace velmora {
namespace {

constexpr uint32_t SCHEMA_VERSION = 2;

// Held from a load to its save, so that a reconciliation cannot undo an installation.
std::mutex registry_mutex;

// A demotion is saved and lasts, so a disk that fails to answer for a moment must not cause one.
bool is_gone(const Path& file)
{
    std::error_code ignored;
    const auto found = status(file, ignored);
    return status_known(found) && !is_regular_file(found);
}

std::string implied_integrity_status(const ProductPackageRecord& record)
{
    if (record.verified)
        return "verified";
    return record.installed ? "verification_required" : "not_available";
}

void normalize(ProductPackageRecord& record)
{
    if (record.cloud_managed && (is_gone(installed_package_path(record)) || is_gone(install_receipt_path(record))))
        mark_not_installed(record);
    if (is_blank(record.runtime_state))
        record.runtime_state = resting_runtime_state(record);
    if (is_blank(record.integrity_status))
        record.integrity_status = implied_integrity_status(record);
    record.shortcut_created = product_shortcut_available(record.id);
}

ProductPackageState normalized(ProductPackageState registry)
{
    auto& records = registry.products;
    std::erase_if(records, [](const auto& record) { return !record.cloud_managed && !record.package_id; });
    std::ranges::for_each(records, normalize);

    registry.schema_version = SCHEMA_VERSION;
    registry.platform_version = PLATFORM_VERSION;
    registry.updated_at = unix_timestamp_label();
    registry.installed_count = static_cast<uint64_t>(
        std::ranges::count_if(records, [](const auto& record) { return record.installed && record.verified; }));
    return registry;
}

// Fails unless the file may be written over afterwards.
Result<ProductPackageState> load_product_registry(const Path& file)
{
    std::error_code unknown;
    if (!exists(file, unknown) && !unknown)
        return normalized({});

    const auto text = TRY(read_file(file));
    auto stored = is_utf8(text) ? json::parse<ProductPackageState>(text) : fail("stream did not contain valid UTF-8");
    if (stored)
        return normalized(*std::move(stored));

    const auto aside = TRY(move_aside(file));
    best_effort(append_installation_log(programdata_root(),
        fmt::format(
            "The product registry was invalid ({}) and was moved to {}.", stored.error().text, path_text(aside))));
    return normalized({});
}

Result<> save_product_registry(const Path& file, const ProductPackageState& registry)
{
    return replace_file(file, json::pretty(registry)).context("Cannot save product package registry");
}

ProductPackageState load_or_empty(const Result<Path>& file, bool store)
{
    const std::scoped_lock lock(registry_mutex);
    auto registry = file ? load_product_registry(*file) : file.error();
    if (!registry)
        return normalized({});
    if (store)
        best_effort(save_product_registry(*file, *registry));
    return std::move(*registry);
}

} // namespace

Result<Path> product_registry_path()
{
    return TRY(app_config_dir()) / "product-packages.json";
}

ProductPackageState get_product_packages()
{
    return load_or_empty(product_registry_path(), /*store=*/true);
}

ProductPackageState read_product_registry()
{
    return load_or_empty(product_registry_path(), /*store=*/false);
}

Result<ProductPackageState> change_product_registry(const std::function<Result<>(ProductPackageState&)>& change)
{
    const auto file = TRY(product_registry_path());
    const std::scoped_lock lock(registry_mutex);
    auto registry = TRY(load_product_registry(file).context("Cannot save product package registry"));
    TRY(change(registry));
    registry = normalized(std::move(registry));
    TRY(save_product_registry(file, registry));
    return registry;
}

Result<ProductPackageState> change_product_record(
    std::string_view product_id, const std::function<void(ProductPackageRecord&)>& change)
{
    return change_product_registry([&](ProductPackageState& registry) -> Result<> {
        if (auto* record = find_product_record(registry, product_id))
            change(*record);
        return {};
    });
}

bool product_ids_match(std::string_view a, std::string_view b)
{
    return canonical_product_id(a) == canonical_product_id(b);
}

const ProductPackageRecord* find_product_record(const ProductPackageState& registry, std::string_view product_id)
{
    const ProductPackageRecord* first = nullptr;
    for (const auto& record : registry.products) {
        if (!product_ids_match(record.id, product_id))
            continue;
        if (is_installed_protected_product(record))
            return &record;
        first = first ? first : &record;
    }
    return first;
}

ProductPackageRecord* find_product_record(ProductPackageState& registry, std::string_view product_id)
{
    return const_cast<ProductPackageRecord*>(find_product_record(std::as_const(registry), product_id));
}

bool is_protected_product(const ProductPackageRecord& record)
{
    return equals_ignoring_case(record.package_type, PACKAGE_TYPE_FIRST)
        || equals_ignoring_case(record.package_type, PACKAGE_TYPE_CURRENT);
}

bool is_installed_protected_product(const ProductPackageRecord& record)
{
    return record.installed && record.cloud_managed && is_protected_product(record);
}

Result<ProductPackageRecord> installed_protected_product(std::string_view product_id)
{
    const auto registry = read_product_registry();
    const auto* record = find_product_record(registry, product_id);
    if (!record || !is_installed_protected_product(*record))
        return fail("The protected product is not installed.");
    return *record;
}

void mark_not_installed(ProductPackageRecord& record)
{
    record.installed = record.verified = false;
    record.installed_at = record.last_verified_at = std::nullopt;
    record.runtime_state = "not_installed";
    record.integrity_status = "not_available";
}

std::string resting_runtime_state(const ProductPackageRecord& record)
{
    return record.installed ? "installed" : "not_installed";
}

} // namespace velmora
