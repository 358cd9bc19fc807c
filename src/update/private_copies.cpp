#include "update/private_copies.h"

#include "common/build_settings.h"
#include "os/files.h"
#include "os/folders.h"
#include "storage/folders.h"

#include <ranges>

namespace velmora {
namespace {

constexpr std::string_view CANNOT_CREATE = "Cannot create the private Platform update folder";
constexpr std::string_view KINDS[] = {"installer", "rollback"};

using Made = std::vector<Path>;

// Creates the folder, or takes over the one that is there, for this user alone. Refuses a link.
Result<> private_folder(const Path& folder, Made& made)
{
    const bool vacant = is_vacant(folder);
    TRY(os::take_private_folder(folder));
    if (vacant)
        made.push_back(folder);
    return {};
}

// The same, where the customer may have moved the folder elsewhere through a link: what counts is where it leads.
Result<Path> own_folder(const Path& folder, Made& made)
{
    if (is_vacant(folder))
        TRY(private_folder(folder, made));
    auto own = TRY(resolve_path(folder));
    TRY(os::take_private_folder(own));
    return own;
}

Result<Path> in_cache(Made& made)
{
    const auto cache = TRY(app_cache_dir().context("Cannot resolve the Platform cache directory"));
    return own_folder(cache, made).context(CANNOT_CREATE);
}

// The session makes the folder; we make only ours in it, and follow no link there.
Result<Path> in_runtime_folder(Made& made)
{
    const auto ours = TRY(resolve_path(os::runtime_folder().value_or("")).context(CANNOT_CREATE)) / APP_IDENTIFIER;
    TRY(private_folder(ours, made).context(CANNOT_CREATE));
    return ours;
}

Result<Path> in_temporary_folder(Made& made)
{
    const auto temporary = TRY(resolve_path(os::temporary_folder()).context(CANNOT_CREATE));
    made.push_back(TRY(os::make_unique_private_folder(temporary, APP_IDENTIFIER).context(CANNOT_CREATE)));
    return made.back();
}

using Place = Result<Path> (*)(Made&);

std::vector<Place> places()
{
    if (!os::runtime_folder())
        return {in_cache, in_temporary_folder};
    return {in_cache, in_runtime_folder, in_temporary_folder};
}

// Answers its platform-update folder.
Result<Path> make_place(Place place, Made& made)
{
    const auto folder = TRY(place(made)) / "platform-update";
    TRY(private_folder(folder, made).context(CANNOT_CREATE));
    for (const auto kind : KINDS)
        TRY(private_folder(folder / kind, made).context(CANNOT_CREATE));
    return folder;
}

Result<> refuse_where_others_can_change(const Path& folder)
{
    for (const auto kind : KINDS) {
        if (const auto open = os::folder_others_can_change(folder / kind)) {
            return fail("The Platform update was not installed: another user of this computer can change the folder "
                        "{}. Make sure that only you can change it and the folders above it, then try again.",
                path_text(*open));
        }
    }
    return {};
}

// The copies have to be written there, and the installer's run from there.
Result<> usable(const Path& folder)
{
    for (const auto kind : KINDS) {
        if (!os::is_writable(folder / kind))
            return fail("{}: {}", CANNOT_CREATE, os_error().text);
    }
    if (!os::programs_may_run_from(folder / "installer")) {
        return fail("The Platform update was not installed: programs may not be run from the folder {}. Mount its disk "
                    "so that they may, or set XDG_CACHE_HOME to a folder on another disk, then try again.",
            path_text(folder / "installer"));
    }
    return {};
}

} // namespace

PrivateCopies::~PrivateCopies()
{
    if (!kept_)
        discard();
}

Result<> PrivateCopies::choose_place()
{
    std::optional<Error> first_reason;
    for (const auto place : places()) {
        auto folder = make_place(place, made_);
        if (folder) {
            TRY(refuse_where_others_can_change(*folder));
            if (auto outcome = usable(*folder); !outcome)
                folder = std::move(outcome).error();
        }
        if (folder) {
            folder_ = *folder;
            return {};
        }
        discard();
        if (!first_reason)
            first_reason = std::move(folder).error();
    }
    return *first_reason;
}

Result<Path> PrivateCopies::write(std::string_view kind, const Path& name, ByteView bytes)
{
    auto copy = folder_ / kind / name;
    TRY(remove_if_present(copy));
    auto file = TRY(os::create_new_file(copy, os::Access::OwnerOnly));
    // Cut short, on a full disk for one, it would only take room.
    made_.push_back(copy);
    TRY(file.write(bytes));
    TRY(file.close());
    return copy;
}

void PrivateCopies::discard()
{
    // A folder goes only once it is empty: what else is in it was not ours to remove.
    for (const auto& path : made_ | std::views::reverse) {
        if (is_real_folder(path))
            remove_if_empty(path);
        else
            best_effort(remove_if_present(path));
    }
    made_.clear();
}

} // namespace velmora
