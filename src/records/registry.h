#pragma once

#include "json/json.h"

namespace velmora {

// One registered product.
struct ProductPackageRecord {
    std::string id;
    std::string name;
    std::string description;
    std::string version;
    std::string package_type; // "protected-qzp1" or "protected-qzp2"
    std::string source;
    std::string entry_point; // The package's file name inside install_path.
    bool installed = false;
    bool verified = false;
    std::optional<std::string> installed_at;
    std::optional<std::string> last_verified_at;
    std::optional<std::string> package_id;
    std::optional<uint64_t> revision;
    std::optional<std::string> build_number; // "r" and the revision.
    std::optional<std::string> install_path;
    bool cloud_managed = false;
    std::string runtime_state;
    std::string integrity_status;
    bool shortcut_created = false;
    std::optional<std::string> last_launch_at;
    std::optional<std::string> authoritative_package_id; // From here on: the last reconciliation.
    std::optional<uint64_t> authoritative_revision;
    std::optional<std::string> authoritative_version;
    std::optional<std::string> authoritative_release;
    bool update_available = false;
    std::string release_reconciliation_status;
    std::optional<std::string> reconciled_at;

    bool operator==(const ProductPackageRecord&) const = default;
};

template <>
inline constexpr auto json::schema<ProductPackageRecord> = json::record(
    "ProductPackageRecord",
    json::required("id", &ProductPackageRecord::id),
    json::required("name", &ProductPackageRecord::name),
    json::required("description", &ProductPackageRecord::description),
    json::required("version", &ProductPackageRecord::version),
    json::required("packageType", &ProductPackageRecord::package_type),
    json::required("source", &ProductPackageRecord::source),
    json::required("entryPoint", &ProductPackageRecord::entry_point),
    json::required("installed", &ProductPackageRecord::installed),
    json::required("verified", &ProductPackageRecord::verified),
    json::nullable("installedAt", &ProductPackageRecord::installed_at),
    json::nullable("lastVerifiedAt", &ProductPackageRecord::last_verified_at),
    json::defaulted("packageId", &ProductPackageRecord::package_id),
    json::defaulted("revision", &ProductPackageRecord::revision),
    json::defaulted("buildNumber", &ProductPackageRecord::build_number),
    json::defaulted("installPath", &ProductPackageRecord::install_path),
    json::defaulted("cloudManaged", &ProductPackageRecord::cloud_managed),
    json::defaulted("runtimeState", &ProductPackageRecord::runtime_state),
    json::defaulted("integrityStatus", &ProductPackageRecord::integrity_status),
    json::defaulted("shortcutCreated", &ProductPackageRecord::shortcut_created),
    json::defaulted("lastLaunchAt", &ProductPackageRecord::last_launch_at),
    json::defaulted("authoritativePackageId", &ProductPackageRecord::authoritative_package_id),
    json::defaulted("authoritativeRevision", &ProductPackageRecord::authoritative_revision),
    json::defaulted("authoritativeVersion", &ProductPackageRecord::authoritative_version),
    json::defaulted("authoritativeRelease", &ProductPackageRecord::authoritative_release),
    json::defaulted("updateAvailable", &ProductPackageRecord::update_available),
    json::defaulted("releaseReconciliationStatus", &ProductPackageRecord::release_reconciliation_status),
    json::defaulted("reconciledAt", &ProductPackageRecord::reconciled_at));

// The product registry: product-packages.json, and the reply of the product package commands.
struct ProductPackageState {
    uint32_t schema_version = 0;
    std::string platform_version;
    std::string updated_at;
    uint64_t installed_count = 0;
    std::vector<ProductPackageRecord> products;

    bool operator==(const ProductPackageState&) const = default;
};

template <>
inline constexpr auto json::schema<ProductPackageState> = json::record(
    "ProductPackageState",
    json::required("schemaVersion", &ProductPackageState::schema_version),
    json::required("platformVersion", &ProductPackageState::platform_version),
    json::required("updatedAt", &ProductPackageState::updated_at),
    json::count("installedCount", &ProductPackageState::installed_count),
    json::required("products", &ProductPackageState::products));

} // namespace velmora
