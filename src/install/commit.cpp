/*
 * Turns a staged release into the installed one. commit_release first frees the target folders,
 * then moves the staged modules and release in, and saves the registry record last. If the target
 * holds the product's current release, that is duplicated aside and the registry pointed at the
 * duplicate before the target is emptied. remove_other_releases belongs after a successful commit,
 * as it deletes whatever lies beside the installed folders.
 */
#include "install/commit.h"

#include "common/scope_exit.h"
#include "os/files.h"
#include "registry/product_registry.h"

#include <algorithm>

namespace velmora {
namespace {

// A second name for each file costs neither time nor room. Only a file system without hard links needs copies.
Result<> duplicate(const std::vector<Path>& files, const Path& folder)
{
    TRY(make_folders(folder));
    for (const auto& file : files) {
        std::error_code code;
        create_hard_link(file, folder / file.filename(), code);
        if (code && !copy_file(file, folder / file.filename(), code))
            return os_error(code.value());
    }
    // The folder's entries and then its own name in the parent reach the disk before the registry
    // may refer to them.
    TRY(os::sync_folder(folder));
    return os::sync_folder(folder.parent_path());
}

Result<> duplicate_release(const ProductPackageRecord& record, const ReleaseFolders& from, const ReleaseFolders& to)
{
    // Leftovers of an interrupted attempt must go first: neither linking nor copying replaces an
    // existing file.
    TRY(to.remove());
    TRY(duplicate({installed_package_path(record), install_receipt_path(record)}, to.release));

    auto modules = list_folder(from.modules);
    // A release without modules may have no such folder, so ENOENT counts as success.
    if (!modules)
        return modules.error() == os_error(ENOENT) ? Result<>() : modules.error();
    std::erase_if(*modules, is_folder);
    return duplicate(*modules, to.modules);
}

// When the same release is installed again, the target is in use. The earlier installation first moves out of it.
Result<> vacate(const ReleaseFolders& target, std::string_view product_id)
{
    TRY(change_product_registry([&](ProductPackageState& registry) -> Result<> {
        auto* earlier = find_product_record(registry, product_id);
        const auto name = target.release.filename();
        // Only the last part of the path is compared. Unless it is the target's name, the registry
        // stays as it is.
        if (!earlier || !earlier->installed || Path(earlier->install_path.value_or("")).filename() != name)
            return {};
        const ReleaseFolders aside(product_id, Path(name) += ".earlier");
        // The path changes only once the duplicate is complete. A target named r7 gets a duplicate
        // named r7.earlier.
        TRY(duplicate_release(*earlier, target, aside));
        earlier->install_path = path_text(aside.release);
        return {};
    }));
    return target.remove();
}

Result<> move_folder(const Path& from, const Path& to)
{
    TRY(rename_path(from, to));
    return os::sync_folder(to.parent_path());
}

Result<> register_product(const ProductPackageRecord& record)
{
    TRY(change_product_registry([&](ProductPackageState& registry) {
        auto& records = registry.products;
        const auto same_product = [&](const auto& other) { return product_ids_match(other.id, record.id); };
        // The index of the first match stays valid after the erasure, as no match stands before
        // it. With A, B, C, B and a new B, place is 1, A and C remain, and the result is A, B, C.
        // Without a match the record goes to the end.
        const auto place = std::ranges::find_if(records, same_product) - records.begin();
        std::erase_if(records, same_product);
        records.insert(records.begin() + place, record);
        return Result<>();
    }));
    return {};
}

} // namespace

Result<> commit_release(
    const ReleaseFolders& staging, const ReleaseFolders& target, const ProductPackageRecord& record, bool has_module)
{
    TRY(vacate(target, record.id));
    // Armed only after vacate, when the target no longer holds the installed release; earlier, a
    // failure would delete that one.
    ScopeExit take_back([&] { best_effort(target.remove()); });
    if (has_module)
        TRY(move_folder(staging.modules, target.modules));
    TRY(move_folder(staging.release, target.release));
    TRY(register_product(record));
    take_back.dismiss();
    return {};
}

void remove_other_releases(const ReleaseFolders& installed)
{
    for (const auto& kept : {installed.release, installed.modules}) {
        // A folder that cannot be listed counts as empty.
        for (const auto& folder : list_folder(kept.parent_path()).value_or(std::vector<Path>())) {
            if (folder != kept)
                best_effort(remove_tree(folder));
        }
    }
}

} // namespace velmora
