#include "storage/replace_file.h"

#include "common/clock.h"
#include "common/scope_exit.h"

#include <mutex>

namespace velmora {
namespace {

// Two writers of one file would share its temporary sibling.
std::mutex replacement_mutex;

Result<> write_durably(const Path& path, std::string_view content, os::Access access)
{
    TRY(remove_if_present(path));
    auto file = TRY(os::create_new_file(path, access));
    TRY(file.write(content));
    TRY(os::sync_file(file));
    return file.close();
}

Result<> in_context(Result<> outcome, std::string_view step)
{
    return step.empty() ? outcome : std::move(outcome).context("{}", step);
}

} // namespace

Result<> replace_file(const Path& path, std::string_view content, const ReplaceOptions& options)
{
    const std::scoped_lock lock(replacement_mutex);
    const auto temporary = temporary_sibling(path);
    ScopeExit discard([&] { best_effort(remove_if_present(temporary)); });

    TRY(in_context(write_durably(temporary, content, options.access), options.write_context));
    TRY(in_context(rename_path(temporary, path), options.commit_context));
    discard.dismiss();

    // The new content is in place by now, so a failure here is not one of the replacement.
    best_effort(os::sync_folder(path.parent_path()));
    return {};
}

Path temporary_sibling(const Path& path)
{
    return Path(path) += ".tmp";
}

Result<Path> move_aside(const Path& path)
{
    const auto mark = fmt::format("invalid-unix-{}", unix_time_secs());
    auto aside = Path(path).replace_extension(mark + ".json");
    for (int number = 2; is_file(aside); ++number)
        aside = Path(path).replace_extension(fmt::format("{}-{}.json", mark, number));
    TRY(rename_path(path, aside));
    return aside;
}

} // namespace velmora
