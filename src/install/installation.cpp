#include "install/installation.h"

#include "cloud/manifest_cache.h"
#include "cloud/reconciliation.h"
#include "common/clock.h"
#include "common/product_id.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "install/commit.h"
#include "install/download.h"
#include "install/installed_check.h"
#include "install/staging.h"
#include "json/redaction.h"
#include "shortcuts/desktop_shortcut.h"
#include "storage/folders.h"
#include "storage/logs.h"

#include <algorithm>
#include <ranges>

namespace velmora {
namespace {

struct Stage {
    const char* state;
    const char* title;
    const char* detail;
    double progress;
    double overall_progress;
};

constexpr Stage INSPECTING{
    "installing", "Inspecting Protected Package", "Validating the package contract before installation…", 10, 82};
constexpr Stage PREPARING{"installing", "Preparing Installation",
    "Resolving the authoritative release and protected installation path…", 25, 85};
constexpr Stage COPYING{"installing", "Installing Protected Runtime",
    "Copying the verified encrypted package into the staging area…", 45, 89};
constexpr Stage REGISTERING{"installing", "Registering Product",
    "Creating the protected installation receipt and product registry record…", 70, 94};
constexpr Stage COMMITTING{
    "finalizing", "Finalizing Installation", "Atomically committing the protected release…", 88, 97};
constexpr Stage CLEANING{"finalizing", "Finalizing Installation",
    "Refreshing the local product registry and cleaning the package cache…", 98, 99};
constexpr Stage READY{"finalizing", "Ready to Play", "Protected installation completed successfully.", 100, 100};

struct Request {
    host::App& app;
    Path package_path;
    std::string package_id;
    uint64_t revision = 0;

    void announce(const Stage& stage) const
    {
        const InstallProgressEvent event{
            "", package_id, revision, stage.state, stage.title, stage.detail, stage.progress, stage.overall_progress};
        app.emit("qz-install-progress", json::compact(event));
    }
};

// The payload is left for the copy, so that its bytes are hashed where they stay and nowhere else.
Result<ProtectedPackageInspection> inspect_contract(const Path& path)
{
    const auto package = TRY(ProtectedPackage::open(path, PayloadCheck::Skip));
    TRY(package.require_usable_here());
    return package.inspection();
}

// The registry files the product under the package id that it was asked for. Where the customer's catalogue knows that
// id, it must be one of the product in the package.
Result<> require_product_of_package(const Request& request, const ProtectedPackageInspection& offered)
{
    const auto manifest = load_cached_cloud_manifest();
    if (!manifest)
        return {};
    auto owners = manifest->products | std::views::filter([&](const ProductManifestEntry& product) {
        return std::ranges::any_of(
            product.releases, [&](const auto& release) { return release.package_id == request.package_id; });
    });
    const auto holds = [&](const ProductManifestEntry& owner) { return matches_product_id(owner, offered.product_id); };
    if (owners.empty() || std::ranges::any_of(owners, holds))
        return {};
    return fail("Protected package was rejected: Product mismatch: the package holds {}, not {}.", offered.product_id,
        owners.front().id);
}

InstallReceipt make_receipt(const Request& request, const StagedPackage& staged)
{
    const auto& product = staged.package.inspection();
    return {
        .schema_version = 1,
        .product_id = product.product_id,
        .product_name = product.product_name,
        .version = product.version,
        .release = product.release,
        .package_type = package_type_of(product),
        .package_id = request.package_id,
        .revision = request.revision,
        .package_sha256 = staged.sha256,
        .installed_at = unix_timestamp_label(),
    };
}

ProductPackageRecord make_record(const InstallReceipt& receipt, const ReleaseFolders& target, std::string runtime_state)
{
    return {
        .id = canonical_product_id(receipt.product_id),
        .name = receipt.product_name,
        .description = "Protected managed product",
        .version = receipt.version,
        .package_type = receipt.package_type,
        .source = "Authorized Cloud Package",
        .entry_point = std::string(INSTALLED_PACKAGE_NAME),
        .installed = true,
        .verified = true,
        .installed_at = receipt.installed_at,
        .last_verified_at = receipt.installed_at,
        .package_id = receipt.package_id,
        .revision = receipt.revision,
        .build_number = fmt::format("r{}", receipt.revision),
        .install_path = path_text(target.release),
        .cloud_managed = true,
        .runtime_state = std::move(runtime_state),
        .integrity_status = "verified",
        .release_reconciliation_status = "NOT_RECONCILED",
    };
}

ProtectedInstallationResult make_result(const ProtectedPackageInspection& product, const ReleaseFolders& target)
{
    const bool has_module = !product.native_module_file.empty();
    return {
        .installed = true,
        .verified = true,
        .product_id = product.product_id,
        .product_name = product.product_name,
        .version = product.version,
        .release = product.release,
        .install_path = path_text(target.release),
        .package_path = path_text(target.package()),
        .module_path = has_module ? path_text(target.native_module(product.native_module_file)) : "",
        .files_installed = has_module ? 3U : 2U,
        .status = "Protected product installation complete. No plaintext HTML was written to disk.",
    };
}

// A file anywhere else is the customer's own.
bool remove_from_cache(const Path& package)
{
    const auto file = resolve_path(package);
    const auto cache = resolve_path(package_cache_folder());
    return file && cache && file->native().starts_with((*cache / "").native()) && remove_if_present(*file).has_value();
}

Result<ProtectedInstallationResult> install(const Request& request)
{
    if (is_blank(request.package_id) || request.revision == 0)
        return fail("Product File ID and release number are required for protected installation.");

    request.announce(INSPECTING);
    const auto offered = TRY(inspect_contract(request.package_path));
    TRY(require_product_of_package(request, offered));

    request.announce(PREPARING);
    const ReleaseFolders target(offered.product_id, normalize_product_key(offered.release));
    const auto staging = TRY(begin_staging(offered.product_id));
    const ScopeExit tidy_up([&] { discard_staging(staging); });

    request.announce(COPYING);
    const auto staged = TRY(stage_package(staging, request.package_path, offered));
    auto result = make_result(staged.package.inspection(), target);

    request.announce(REGISTERING);
    const auto receipt = make_receipt(request, staged);
    // A product that runs goes on running what it was launched from until its window closes.
    const auto record = make_record(receipt, target, installed_runtime_state(request.app, offered.product_id));
    TRY(stage_receipt(staging, receipt));

    request.announce(COMMITTING);
    TRY(commit_release(staging, target, record, !result.module_path.empty())
            .context("Cannot commit protected product installation"));

    // The product is installed: nothing from here on can fail the installation.
    request.announce(CLEANING);
    remove_other_releases(target);
    record_fresh_installation(record, staged.package, staged.sha256);
    result.cache_removed = remove_from_cache(request.package_path);
    best_effort(ensure_product_shortcut(record.id, record.name));

    request.announce(READY);
    return result;
}

void log_outcome(const Request& request, const Result<ProtectedInstallationResult>& outcome)
{
    const auto message = outcome
        ? fmt::format(
              "Protected product installed: {} {} ({}).", outcome->product_id, outcome->version, outcome->release)
        : fmt::format("Protected product installation failed: {}", redact_secret_text(outcome.error().text));
    const json::Object snapshot{
        {"schemaVersion", 1},
        {"timestamp", unix_timestamp_label()},
        {"outcome", outcome ? "INSTALLED" : "FAILED"},
        {"packageId", request.package_id},
        {"revision", request.revision},
        {"detail", message},
        {"installation", outcome ? json::to_value(*outcome) : nullptr},
    };
    best_effort(write_log_file(programdata_root(), "protected-installation-latest.json", json::pretty(snapshot)));
    best_effort(append_installation_log(programdata_root(), message));
}

} // namespace

Result<ProtectedInstallationResult> install_protected_product_package(
    host::App& app, std::string_view package_path, const std::string& package_id, uint64_t revision)
{
    const Request request{app, package_path, package_id, revision};
    auto outcome = install(request);
    log_outcome(request, outcome);
    return outcome;
}

} // namespace velmora
