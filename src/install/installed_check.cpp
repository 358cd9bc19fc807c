#include "install/installed_check.h"

#include "common/clock.h"
#include "common/product_id.h"
#include "common/text.h"
#include "crypto/sha256.h"
#include "install/release_folders.h"
#include "registry/product_registry.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/state_file.h"

namespace velmora {
namespace {

using Report = InstalledRuntimeIntegrityReport;

bool require(Report& report, bool condition, std::string fault)
{
    if (!condition)
        report.errors.push_back(std::move(fault));
    return condition;
}

Report begin_report(const ProductPackageRecord& record)
{
    return {
        .product_id = record.id,
        .version = record.version,
        .release = record.build_number.value_or(""),
        .package_path = path_text(installed_package_path(record)),
        .receipt_path = path_text(install_receipt_path(record)),
    };
}

void check_package(Report& report, const ProductPackageRecord& record, const ProtectedPackageInspection& found)
{
    if (found.package_signature_verified)
        report.release = found.release;
    report.package_signature_verified = found.package_signature_verified;
    report.errors = found.errors;
    report.registry_identity_verified = require(report,
        product_ids_match(record.id, found.product_id) && record.version == found.version
            && equals_ignoring_case(record.package_type, package_type_of(found)),
        "The product registry does not match the installed package.");
}

void check_receipt(Report& report, const ProductPackageRecord& record)
{
    const auto receipt = read_state_file<InstallReceipt>(install_receipt_path(record), "installation receipt");
    if (!receipt) {
        report.errors.push_back(receipt.error().text);
        return;
    }
    report.expected_package_sha256 = ascii_lower(receipt->package_sha256);
    report.package_hash_verified =
        require(report, report.package_sha256 == report.expected_package_sha256, "Installed package SHA-256 mismatch.");
    report.receipt_identity_verified = require(report,
        product_ids_match(record.id, receipt->product_id) && record.version == receipt->version
            && record.package_id == receipt->package_id && record.revision == receipt->revision
            && equals_ignoring_case(record.package_type, receipt->package_type) && report.release == receipt->release,
        "The installation receipt does not match the product registry.");
}

Result<> check_release_folder(Report& report, const ProductPackageRecord& record)
{
    const Path folder = record.install_path.value_or("");
    const auto resolved = TRY(resolve_path(folder).context("Cannot resolve the protected installation path"));
    if (resolved.parent_path() != resolve_path(product_releases_folder(record.id)).value_or(Path()))
        return fail("The installation lies outside the protected runtime folder.");

    for (const auto& file : TRY(list_folder(folder).context("Cannot read the installation folder"))) {
        const bool belongs = file == installed_package_path(record) || file == install_receipt_path(record);
        if (!belongs || is_link(file))
            report.unexpected_files.push_back(path_text(file.filename()));
    }
    if (!report.unexpected_files.empty())
        return fail("The installation folder holds unexpected files: {}", join(report.unexpected_files, ", "));
    return {};
}

Result<> check_native_module(const ProductPackageRecord& record, const ProtectedPackage& package)
{
    const auto& name = package.inspection().native_module_file;
    if (name.empty())
        return {};
    const ReleaseFolders folders(record.id, installed_package_path(record).parent_path().filename());
    const auto digest = TRY(sha256_file_hex(folders.native_module(name)).context("Cannot check the native module"));
    if (digest != package.native_module_sha256())
        return fail("Installed native module SHA-256 mismatch.");
    return {};
}

void check_all(Report& report, const ProductPackageRecord& record, const ProtectedPackage& package)
{
    check_package(report, record, package.inspection());
    check_receipt(report, record);
    report.filesystem_verified = true;
    for (const auto& check : {check_release_folder(report, record), check_native_module(record, package)}) {
        if (!check)
            report.filesystem_verified = require(report, false, check.error().text);
    }
}

Result<> read_and_check(Report& report, const ProductPackageRecord& record)
{
    constexpr std::string_view STEP = "Protected package inspection failed";
    const auto path =
        TRY(resolve_path(installed_package_path(record)).context("Cannot resolve the protected installation path"));
    report.package_sha256 = TRY(sha256_file_hex(path).context(STEP));
    check_all(report, record, TRY(ProtectedPackage::open(path, PayloadCheck::Stream).context(STEP)));
    return {};
}

void conclude_and_keep(Report& report)
{
    report.accepted = report.errors.empty();
    if (report.accepted) {
        report.status = "Installed protected runtime integrity verified. The product is ready to launch.";
        report.recovery_action = "none";
    } else {
        report.status = "Installed runtime integrity verification failed. Use Verify Installation, then Repair "
                        "Installation or reinstall the product.";
        const bool package_is_whole = report.package_hash_verified && report.package_signature_verified;
        report.recovery_action = package_is_whole ? "verify_or_repair" : "repair_or_reinstall";
    }
    best_effort(write_log_file(programdata_root(), "installed-runtime-integrity-latest.json", json::pretty(report)));
}

void mark(ProductPackageRecord& record, bool accepted, const std::string& whole_state)
{
    record.verified = accepted;
    record.last_verified_at = accepted ? std::optional(unix_timestamp_label()) : std::nullopt;
    record.integrity_status = accepted ? "verified" : "damaged";
    record.runtime_state = accepted ? whole_state : "repair_required";
}

} // namespace

Result<InstalledRuntimeIntegrityReport> verify_installed_protected_product(host::App& app, std::string_view product_id)
{
    const auto record = installed_protected_product(product_id);
    if (!record)
        return fail("The protected product is not installed. Reinstall the product.");

    // A package too damaged to be opened is an error, and still must not stay on record as healthy.
    auto report = begin_report(*record);
    const auto checked = read_and_check(report, *record);
    if (!checked)
        report.errors.push_back(checked.error().text);
    conclude_and_keep(report);
    const auto whole_state = installed_runtime_state(app, product_id);
    TRY(change_product_record(
        product_id, [&](ProductPackageRecord& stored) { mark(stored, report.accepted, whole_state); }));

    if (!checked)
        return checked.error();
    return report;
}

void record_fresh_installation(
    const ProductPackageRecord& record, const ProtectedPackage& package, const std::string& package_sha256)
{
    auto report = begin_report(record);
    report.package_sha256 = package_sha256;
    check_all(report, record, package);
    conclude_and_keep(report);
}

std::string installed_runtime_state(host::App& app, std::string_view product_id)
{
    return app.find_window(product_window_label(product_id)) ? "running" : "installed";
}

std::string package_type_of(const ProtectedPackageInspection& inspection)
{
    return std::string(inspection.package_schema_version <= 1 ? PACKAGE_TYPE_FIRST : PACKAGE_TYPE_CURRENT);
}

} // namespace velmora
