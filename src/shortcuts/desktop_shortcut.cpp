/*
 * Keeps a product's Desktop shortcut in place and up to date. ensure_product_shortcut checks the
 * id and the Platform's own executable, then place_shortcut provides the icon, picks a file name,
 * writes the shortcut unless it is already right, removes an earlier one and finally writes a
 * record. That JSON record is the memory between runs: through it the old shortcut of a renamed
 * product is found, and product_shortcut_available learns which file to look at.
 */
#include "shortcuts/desktop_shortcut.h"

#include "common/clock.h"
#include "common/product_id.h"
#include "os/files.h"
#include "os/folders.h"
#include "os/shortcut_file.h"
#include "shortcuts/shortcut_authority.h"
#include "shortcuts/shortcut_look.h"
#include "storage/folders.h"
#include "storage/replace_file.h"
#include "storage/state_file.h"

namespace velmora {
namespace {

// Used both to write a shortcut and to recognise it later. After a change here,
// product_shortcut_available would answer false for shortcuts that are already on the Desktop.
std::vector<std::string> launch_arguments(const std::string& key)
{
    return {"--launch-product", key, "--silent"};
}

Path record_path(std::string_view key)
{
    return programdata_root() / "Registry" / fmt::format("shortcut-{}.json", key);
}

// Empty without a record.
Path recorded_shortcut_path(std::string_view key)
{
    const auto record = try_read_state_file(record_path(key));
    // A record whose "shortcutPath" is missing or is not a string gives an empty path as well.
    return record ? Path((*record)["shortcutPath"].as_string().value_or("")) : Path();
}

Result<> record_shortcut(const DesktopShortcutResult& shortcut)
{
    const json::Object record{
        {"schemaVersion", 1},
        {"productId", shortcut.product_id},
        {"shortcutName", shortcut.shortcut_name},
        {"shortcutPath", shortcut.shortcut_path},
        {"iconPath", shortcut.icon_path},
        {"targetPath", shortcut.target_path},
        {"verifiedAt", unix_timestamp_label()},
    };
    const auto path = record_path(shortcut.product_id);
    TRY(make_folders(path.parent_path()));
    return replace_file(path, json::pretty(record));
}

Result<Path> provide_icon(const std::string& key, std::string_view product_name)
{
    const auto path = programdata_root() / "Shortcuts" / key / "product-icon.svg";
    const auto icon = product_icon(product_name, key);
    // A missing or unreadable icon counts as empty and is written. One with the right content is
    // left untouched.
    if (os::read_regular_file(path).value_or("") != icon) {
        TRY(make_folders(path.parent_path()));
        TRY(replace_file(path, icon));
    }
    return path;
}

bool is_shortcut_of(const Path& file, const std::string& key)
{
    const auto shortcut = os::read_shortcut(file);
    // Either sign is enough, so a shortcut that carries no product mark is still known by its
    // arguments.
    return shortcut && (shortcut->product == key || shortcut->arguments == launch_arguments(key));
}

// A link that leads nowhere is somebody's file too.
bool is_taken(const Path& path)
{
    return path_exists(path) || is_link(path);
}

Path choose_place(const Path& desktop, const std::string& name, const std::string& key)
{
    // The first place that is free or already this product's wins. If "Grid" is somebody else's
    // file and "Grid (2)" is this product's shortcut, the first pass moves on and the second
    // returns "Grid (2)", so repeated calls do not pile up new numbers.
    for (int number = 1;; ++number) {
        const auto stem = number == 1 ? name : fmt::format("{} ({})", name, number);
        // The extension is appended, not replaced, since replacing would cut a name such as "Grid
        // 1.2" at its dot.
        const auto place = (desktop / stem) += os::SHORTCUT_EXTENSION;
        if (is_shortcut_of(place, key) || !is_taken(place))
            return place;
    }
}

// Every field has to match, so a shortcut with an old target or icon counts as not valid and gets
// rewritten.
bool holds(const Path& file, const os::Shortcut& wanted)
{
    return os::read_shortcut(file) == wanted && os::can_start_shortcut(file);
}

Result<> write_shortcut(const Path& file, const os::Shortcut& shortcut)
{
    TRY(make_folders(file.parent_path()));
    TRY(replace_file(file, os::encode_shortcut(shortcut)));
    // Must come before the check below, which also asks whether the file can be started.
    TRY(os::make_executable(file));
    if (!holds(file, shortcut))
        return fail("it does not read back as it was written");
    return {};
}

// A renamed product keeps one shortcut, under its new name. True when there was an earlier one.
bool remove_earlier_shortcut(const std::string& key, const Path& current)
{
    const auto earlier = recorded_shortcut_path(key);
    std::error_code ignored;
    // Only a file that still reads as this product's shortcut is removed. equivalent compares the
    // files themselves, not the spelling of their paths, so the current shortcut survives when the
    // record spells its path differently.
    return is_shortcut_of(earlier, key) && !equivalent(earlier, current, ignored) && remove_if_present(earlier);
}

Result<DesktopShortcutResult> place_shortcut(const std::string& key, std::string_view product_name, const Path& target)
{
    const auto desktop = TRY(os::desktop_folder().context("Cannot resolve the Desktop folder"));
    const auto icon = TRY(provide_icon(key, product_name).context("Cannot write the product icon"));
    const auto file = choose_place(desktop, shortcut_name(product_name, key), key);
    const os::Shortcut wanted{
        .name = path_text(file.stem()),
        .target = target,
        .arguments = launch_arguments(key),
        .working_folder = target.parent_path(),
        .icon = icon,
        .product = key,
    };

    // Both answers must be taken before the write, after which the file would always be there and
    // valid.
    const bool was_there = is_taken(file);
    const bool was_valid = holds(file, wanted);
    if (!was_valid)
        TRY(write_shortcut(file, wanted).context("Cannot create the Desktop shortcut"));
    // Comes after the write, so that a failed write leaves the product its earlier shortcut.
    const bool moved = remove_earlier_shortcut(key, file);

    // A rename shows why moved counts: the new file was not there, but an earlier one was removed,
    // so created is false and repaired is true. For a shortcut that was valid from the start both
    // are false.
    DesktopShortcutResult result{
        .created = !was_there && !moved,
        .repaired = !was_valid && (was_there || moved),
        .product_id = key,
        .shortcut_name = wanted.name,
        .shortcut_path = path_text(file),
        .icon_path = path_text(icon),
        .target_path = path_text(target),
    };
    result.status = was_valid
        ? "Desktop shortcut is already valid."
        : fmt::format("Desktop shortcut {} successfully.", result.created ? "created" : "repaired");
    // A failure here fails the whole call, although the shortcut itself is already on the Desktop.
    TRY(record_shortcut(result).context("Cannot record the Desktop shortcut"));
    return result;
}

} // namespace

Result<DesktopShortcutResult> ensure_product_shortcut(std::string_view product_id, std::string_view product_name)
{
    const auto key = TRY(shortcut_product_key(product_id));
    const auto target = TRY(resolve_production_platform_executable());

    auto shortcut = place_shortcut(key, product_name, target);
    // Success is logged with the status text, failure with the error's text.
    append_shortcut_authority_log("shortcut_verification", key, shortcut ? "READY" : "FAILED",
        shortcut ? shortcut->status : shortcut.error().text);
    return shortcut;
}

Result<std::string> shortcut_product_key(std::string_view product_id)
{
    const auto id = canonical_product_id(product_id);
    // The same test as in parse_launch_request_args, so that an id written into a shortcut is
    // accepted when the shortcut starts the program.
    if (id.empty() || id != normalize_product_key(id))
        return fail("A valid Product ID is required to create a shortcut.");
    return id;
}

bool product_shortcut_available(std::string_view product_id)
{
    const auto key = product_key(product_id);
    const auto file = recorded_shortcut_path(key);
    const auto shortcut = os::read_shortcut(file);
    // The target must be the very executable that is running now, so a shortcut to another
    // installed copy does not count.
    return shortcut && shortcut->arguments == launch_arguments(key) && os::can_start_shortcut(file)
        && shortcut->target == os::current_executable().value_or("")
        && is_production_platform_executable(shortcut->target);
}

} // namespace velmora
