/*
 * Unpacks a product package into a folder, or removes the folder if anything fails. The archive's
 * whole list is checked first, for declared sizes and then for names and links, so a bad entry at
 * the end is found before anything is written. Entries are then written in stored order, with the
 * stop token asked before each entry and each piece. Checking and writing both take an entry's
 * path from place_of, so the path that was checked is the one written.
 */
#include "archive/unpack.h"

#include "common/package_path.h"
#include "common/scope_exit.h"

#include <set>

namespace velmora {
namespace {

// "a/b", "./a/b" and "a\b/" all give the same place.
Result<Path> place_of(const ZipEntry& entry)
{
    const auto name = validate_package_relative_path(entry.name);
    if (!name)
        return fail("Unsafe product package path was rejected: {}", entry.name);
    const auto place = Path(*name).lexically_normal();
    // A normalised path that ends in a separator has no filename, and its parent is the same place
    // without the separator: "a/b/" becomes "a/b".
    return place.has_filename() ? place : place.parent_path();
}

// The declared sizes can be trusted here, because inflating stops as soon as an entry outgrows its own.
Result<> check_limits(const ZipReader& archive)
{
    if (archive.entries().size() > MAX_UNPACKED_ENTRIES)
        return fail("The product package contains too many files.");
    uint64_t room = MAX_UNPACKED_BYTES;
    for (const auto& entry : archive.entries()) {
        // Counting down from the limit cannot overflow, as adding up declared 64-bit sizes could.
        // Entries of 1.5 and 0.5 GiB just fit into 2 GiB; one more byte is refused.
        if (entry.size > room)
            return expanded_too_far();
        room -= entry.size;
    }
    return {};
}

Result<> unpack_entry(ZipReader& archive, const ZipEntry& entry, const Path& target, const std::stop_token& stop)
{
    // The page sorts errors by their words, so a name such as "session.js" must stay out of them.
    constexpr std::string_view STEP = "Cannot write product file";
    if (entry.is_folder())
        return make_folders(target).context(STEP);

    // An archive may hold "a/b" without an entry for "a/", so the parent folder is made for each
    // file.
    TRY(make_folders(target.parent_path()).context(STEP));
    auto file = TRY(File::create_new(target).context(STEP));
    TRY(archive.read(entry, [&](ByteView piece) -> Result<> {
        if (stop.stop_requested())
            return unpacking_stopped();
        return file.write(piece).context(STEP);
    }));
    // A failure that shows only on closing fails the entry as well.
    return file.close().context(STEP);
}

} // namespace

std::vector<std::string> entry_faults(const ZipReader& archive)
{
    std::vector<std::string> faults;
    std::set<std::string> taken;
    for (const auto& entry : archive.entries()) {
        const auto place = place_of(entry);
        if (!place)
            faults.push_back(place.error().text);
        else if (!taken.insert(place->string()).second)
            faults.push_back("Repeated product package path was rejected: " + entry.name);
        if (entry.is_link)
            faults.emplace_back("Symbolic links are not permitted inside product packages.");
    }
    return faults;
}

Result<Unpacked> unpack(ZipReader& archive, const Path& folder, const std::stop_token& stop)
{
    // Set up before the checks, so a refused archive also costs a folder that was there before the
    // call. Only the dismissal after the last entry keeps it.
    ScopeExit leave_nothing([&] { best_effort(remove_tree(folder)); });
    TRY(check_limits(archive));
    if (auto faults = entry_faults(archive); !faults.empty())
        return Error{std::move(faults.front())};

    TRY(make_folders(folder).context("Cannot create product folder"));
    Unpacked unpacked;
    for (const auto& entry : archive.entries()) {
        if (stop.stop_requested())
            return unpacking_stopped();
        TRY(unpack_entry(archive, entry, folder / TRY(place_of(entry)), stop));
        if (!entry.is_folder()) {
            ++unpacked.files;
            // The declared size is also the size written, since read fails on any difference.
            unpacked.bytes += entry.size;
        }
    }
    leave_nothing.dismiss();
    return unpacked;
}

Error unpacking_stopped()
{
    return fail("Unpacking was stopped.");
}

} // namespace velmora
