#include "cloud/reconciliation.h"

#include "cloud/manifest_cache.h"
#include "common/build_settings.h"
#include "common/clock.h"
#include "registry/product_registry.h"
#include "storage/folders.h"
#include "storage/logs.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr std::string_view REPORT_FILE = "authoritative-release-reconciliation.json";
constexpr std::string_view ALIAS_KEYS[] = {"sku", "manifestProductId", "manifest_product_id", "directoryId",
    "directory_id", "cloudProductId", "cloud_product_id"};

// Being recommended counts for more than supporting this Platform; of equals the first, which has the highest revision.
const PackageReleaseEntry& authoritative_release(const ProductManifestEntry& product)
{
    return *std::ranges::max_element(product.releases, {},
        [](const PackageReleaseEntry& release) { return std::pair(release.recommended, release.platform_supported); });
}

auto* record_of(auto& registry, const ProductManifestEntry& product)
{
    const auto record = std::ranges::find_if(
        registry.products, [&](const auto& candidate) { return matches_product_id(product, candidate.id); });
    return record == registry.products.end() ? nullptr : &*record;
}

std::string release_label(const PackageReleaseEntry& release)
{
    return fmt::format("r{}", release.revision);
}

bool is_current(const ProductPackageRecord& record, const PackageReleaseEntry& release)
{
    return record.package_id == release.package_id && record.revision == release.revision;
}

void stamp(ProductPackageRecord& record, const PackageReleaseEntry& release)
{
    record.authoritative_package_id = release.package_id;
    record.authoritative_revision = release.revision;
    record.authoritative_version = release.version;
    record.authoritative_release = release_label(release);
    record.reconciled_at = unix_timestamp_label();
    record.update_available = !is_current(record, release);
    if (!record.update_available) {
        record.release_reconciliation_status = "CURRENT";
    } else if (record.installed) {
        record.release_reconciliation_status = "UPDATE_REQUIRED";
        record.runtime_state = "update_available";
    } else {
        record.release_reconciliation_status = "NOT_INSTALLED";
    }
}

json::Object reconciliation_product_entry(const ProductPackageState& registry, const ProductManifestEntry& product)
{
    const auto& release = authoritative_release(product);
    const auto* const found = record_of(registry, product);
    const auto record = found ? *found : ProductPackageRecord();
    const bool current = is_current(record, release);
    return {
        {"desktopCachedPackageId", record.package_id.value_or("")},
        {"desktopCachedRevision", record.revision.value_or(0)},
        {"desktopCachedVersion", record.version},
        {"licenseServerPackageId", release.package_id},
        {"licenseServerRelease", release_label(release)},
        {"licenseServerRevision", release.revision},
        {"licenseServerVersion", release.version},
        {"productId", product.id},
        {"productName", product.name},
        {"selectedLaunchRelease", current ? release_label(release) : "UPDATE_REQUIRED"},
        {"updateAvailable", !current},
    };
}

json::Object report(const ProductPackageState& registry, const CloudProductManifest& manifest)
{
    json::Array products;
    for (const auto& product : manifest.products) {
        if (!product.releases.empty())
            products.emplace_back(reconciliation_product_entry(registry, product));
    }
    return {
        {"engine", "Authoritative Package Release Reconciliation Engine"},
        {"generatedAt", unix_timestamp_label()},
        {"manifestGeneratedAt", manifest.generated_at},
        {"platformVersion", PLATFORM_VERSION},
        {"products", std::move(products)},
    };
}

} // namespace

bool matches_product_id(const ProductManifestEntry& product, std::string_view id)
{
    const auto names_it = [&](const json::Value& alias) {
        const auto text = alias.as_string();
        return text && product_ids_match(*text, id);
    };
    return product_ids_match(product.id, id) || std::ranges::any_of(product.extra, [&](const auto& member) {
        const auto& [key, value] = member;
        if (key == "aliases")
            return std::ranges::any_of(value.elements(), names_it);
        return std::ranges::count(ALIAS_KEYS, key) > 0 && names_it(value);
    });
}

Result<ProductPackageState> run_release_reconciliation(const CloudProductManifest& manifest)
{
    auto saved = TRY(change_product_registry([&](ProductPackageState& registry) -> Result<> {
        for (const auto& product : manifest.products) {
            if (auto* const record = record_of(registry, product); record && !product.releases.empty())
                stamp(*record, authoritative_release(product));
        }
        return {};
    }));
    best_effort(write_log_file(programdata_root(), REPORT_FILE, json::pretty(report(saved, manifest))));
    return saved;
}

Result<ReleaseReconciliationResult> reconcile_authoritative_package_releases()
{
    const auto manifest = load_cached_cloud_manifest();
    if (!manifest)
        return fail("Refresh Products before reconciling package releases.");
    auto registry = TRY(run_release_reconciliation(*manifest));
    return ReleaseReconciliationResult{true, std::move(registry), path_text(programdata_root() / "Logs" / REPORT_FILE)};
}

} // namespace velmora
