#include "install/staging.h"

#include "crypto/sha256.h"
#include "storage/replace_file.h"

namespace velmora {
namespace {

// No release can have this name: a key holds no dot.
constexpr std::string_view STAGING_NAME = ".staging";

Result<> finish(File& file)
{
    TRY(os::sync_file(file));
    return file.close();
}

Result<std::string> copy_and_hash(const Path& from, const Path& to)
{
    constexpr std::string_view STEP = "Cannot install protected product package";
    auto source = TRY(File::open(from).context(STEP));
    auto copy = TRY(File::create_new(to).context(STEP));
    Sha256 digest;
    TRY(source.read_pieces(STEP, [&](ByteView piece) {
        digest.update(piece);
        return copy.write(piece).context(STEP);
    }));
    TRY(finish(copy).context(STEP));
    return digest.finish_hex();
}

Result<> write_native_module(ProtectedPackage& package, const Path& target)
{
    auto file = TRY(File::create_new(target));
    TRY(package.read_native_module([&](ByteView piece) { return file.write(piece); }));
    TRY(finish(file));
    return os::sync_folder(target.parent_path());
}

} // namespace

Result<ReleaseFolders> begin_staging(std::string_view product_id)
{
    for (const auto& product : list_folder(protected_runtime_root()).value_or(std::vector<Path>()))
        best_effort(ReleaseFolders(path_text(product.filename()), STAGING_NAME).remove());

    constexpr std::string_view STEP = "Cannot create protected installation staging directory";
    ReleaseFolders staging(product_id, STAGING_NAME);
    TRY(staging.remove().context(STEP));
    TRY(make_folders(staging.release).context(STEP));
    return staging;
}

void discard_staging(const ReleaseFolders& staging)
{
    best_effort(staging.remove());
    remove_if_empty(staging.modules.parent_path());
    remove_if_empty(staging.release.parent_path());
    remove_if_empty(staging.release.parent_path().parent_path());
}

Result<StagedPackage> stage_package(
    const ReleaseFolders& staging, const Path& source, const ProtectedPackageInspection& expected)
{
    auto sha256 = TRY(copy_and_hash(source, staging.package()));
    auto package = TRY(ProtectedPackage::open(staging.package(), PayloadCheck::Stream));
    TRY(package.require_usable_here());
    const auto& found = package.inspection();
    if (found.product_id != expected.product_id || found.release != expected.release)
        return fail("The protected product package changed during its installation.");

    if (!found.native_module_file.empty()) {
        TRY(make_folders(staging.modules).context("Cannot create trusted module directory"));
        TRY(write_native_module(package, staging.native_module(found.native_module_file))
                .context("Cannot install trusted native module"));
    }
    return StagedPackage{std::move(package), std::move(sha256)};
}

Result<> stage_receipt(const ReleaseFolders& staging, const InstallReceipt& receipt)
{
    return replace_file(staging.receipt(), json::pretty(receipt))
        .context("Cannot write protected installation receipt");
}

} // namespace velmora
