#include "install/plain_package.h"

#include "archive/unpack.h"
#include "common/package_path.h"
#include "common/product_id.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "install/integrity.h"
#include "storage/folders.h"

#include <algorithm>
#include <mutex>

namespace velmora {
namespace {

// Two calls for one release would share its file and its folder.
std::mutex preparation_mutex;

Result<std::string> staging_name(std::string_view product_id, std::string_view package_id, uint64_t revision)
{
    const auto product = product_key(product_id);
    const auto package = normalize_product_key(package_id);
    if (product.empty() || package.empty())
        return fail("The product identifiers cannot be converted to safe local paths.");
    return fmt::format("{}-{}-r{}", product, package, revision);
}

// The topmost index.html: many archives wrap their content in a folder.
Result<Path> find_entry_point(const ZipReader& archive)
{
    std::vector<std::string> pages;
    for (const auto& entry : archive.entries()) {
        const auto name = validate_package_relative_path(entry.name).value_or("");
        if (Path(name).filename() == "index.html")
            pages.push_back(path_text(Path(name).lexically_normal()));
    }
    if (pages.empty())
        return fail("The product package does not contain index.html.");
    return std::ranges::min(pages, {}, [](const std::string& page) { return std::ranges::count(page, '/'); });
}

// What was staged before stays until the new files are complete.
Result<> extract(const Path& package, const Path& folder, PreparedPackageInstallation& result)
{
    constexpr std::string_view STEP = "Cannot prepare the product staging directory";
    const auto unfinished = Path(folder) += ".part";
    TRY(remove_tree(unfinished).context(STEP));
    const ScopeExit leave_nothing([&] { best_effort(remove_tree(unfinished)); });

    auto archive = TRY(ZipReader::open(package).context("The verified product package is not a valid ZIP archive"));
    const auto unpacked = TRY(unpack(archive, unfinished));
    result.entry_point = path_text(folder / TRY(find_entry_point(archive)));
    TRY(remove_tree(folder).context(STEP));
    TRY(rename_path(unfinished, folder).context(STEP));

    result.staging_path = path_text(folder);
    result.files_extracted = unpacked.files;
    result.bytes_extracted = unpacked.bytes;
    return {};
}

} // namespace

Result<PreparedPackageInstallation> prepare_downloaded_update_installation(ByteView file_bytes,
    std::string_view expected_sha256, uint64_t expected_size, std::string_view package_id, uint64_t revision,
    std::string_view product_id)
{
    if (is_blank(product_id) || is_blank(package_id) || revision == 0)
        return fail("Product ID, Product File ID and release number are required.");
    if (file_bytes.empty())
        return fail("The downloaded product package is empty.");
    if (file_bytes.size() != expected_size) {
        return fail("The product package size changed before preparation. Expected {} bytes, received {} bytes.",
            expected_size, file_bytes.size());
    }
    const auto name = TRY(staging_name(product_id, package_id, revision));
    const auto cache = TRY(app_cache_dir().context("Cannot resolve the Platform cache directory"));
    const auto package = cache / "verified-installation" / (name + ".zip");

    const std::scoped_lock lock(preparation_mutex);
    TRY(make_folders(package.parent_path()).context("Cannot create the verified product cache"));
    const ScopeExit discard([&] { best_effort(remove_if_present(package)); });
    TRY(write_file(package, text_of(file_bytes)).context("Cannot prepare the verified product package"));
    TRY(verify_package_integrity(path_text(package), expected_sha256, expected_size, package_id, revision));

    PreparedPackageInstallation result{true, std::string(product_id), std::string(package_id), revision};
    TRY(extract(package, cache / "installation-staging" / name, result));
    return result;
}

Result<PreparedPackageInstallation> install_verified_package(std::string_view local_path,
    std::string_view expected_sha256, uint64_t expected_size, std::string_view package_id, uint64_t revision,
    std::string_view product_id, std::string_view /*product_name*/, std::string_view /*version*/,
    std::string_view /*build_number*/)
{
    if (!is_file(local_path))
        return fail("The cached package file does not exist.");
    const auto content = TRY(read_file(local_path).context("Cannot open cached package for integrity verification"));
    return prepare_downloaded_update_installation(
        bytes_of(content), expected_sha256, expected_size, package_id, revision, product_id);
}

} // namespace velmora
