#include "install/staging.h"

#include "common/product_id.h"
#include "crypto/sha256.h"
#include "storage/replace_file.h"

namespace velmora {
namespace {

// No release can have this name: a key holds no dot.
constexpr std::string_view STAGING_NAME = ".staging";
constexpr std::string_view STAGING_LOCK_NAME = ".staging.lock";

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

// Beside both folders of a product's staging, in its folder in the protected runtime: the installation of the product
// holds it alone for as long as it lasts.
Path staging_lock(const Path& product_folder)
{
    return product_folder / STAGING_LOCK_NAME;
}

Result<os::Hold> hold_staging(std::string_view product_id)
{
    const auto folder = protected_runtime_root() / product_key(product_id);
    for (int tries = 1;; ++tries) {
        TRY(make_folders(folder));
        auto alone = os::hold_alone(staging_lock(folder), os::A_MOMENT);
        // A failed first installation of the product elsewhere removes the folder that it leaves empty.
        if (!alone && alone.error() == os_error(ENOENT) && tries < 3)
            continue;
        // Another installation of this product, or a moment's clean-up of another.
        if (alone && !*alone)
            return fail("another installation of this product is under way");
        return alone ? Result<os::Hold>(std::move(**alone)) : alone.error();
    }
}

// What ended installations of other products left: one that is under way holds its staging alone. A lock that is
// removed while it is held alone is no longer the claim for whoever opened it meanwhile; they make another.
void clear_abandoned_stagings(std::string_view own_key)
{
    for (const auto& folder : list_folder(protected_runtime_root()).value_or(std::vector<Path>())) {
        const auto key = folder.filename().string();
        const ReleaseFolders staging(key, STAGING_NAME);
        if (key == own_key || product_key(key) != key || !is_real_folder(folder)
            || (is_vacant(staging.release) && is_vacant(staging.modules)))
            continue;
        const auto alone = os::hold_alone(staging_lock(folder));
        if (alone && *alone && staging.remove())
            best_effort(remove_if_present(staging_lock(folder)));
    }
}

} // namespace

Result<Staging> begin_staging(std::string_view product_id)
{
    constexpr std::string_view STEP = "Cannot create protected installation staging directory";
    auto hold = TRY(hold_staging(product_id).context(STEP));
    Staging staging{ReleaseFolders(product_id, STAGING_NAME), std::move(hold)};
    clear_abandoned_stagings(product_key(product_id));
    TRY(staging.remove().context(STEP));
    TRY(make_folders(staging.release).context(STEP));
    return staging;
}

void discard_staging(const Staging& staging)
{
    const auto product_folder = staging.release.parent_path().parent_path();
    best_effort(staging.remove());
    remove_if_empty(staging.modules.parent_path());
    remove_if_empty(staging.release.parent_path());
    best_effort(remove_if_present(staging_lock(product_folder)));
    remove_if_empty(product_folder);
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
