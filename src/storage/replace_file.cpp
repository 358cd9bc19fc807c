#include "storage/replace_file.h"

#include "common/clock.h"
#include "common/scope_exit.h"
#include "crypto/random.h"

namespace velmora {
namespace {

constexpr std::string_view SIBLING_ENDING = ".tmp";

// Each writer's own, created where nothing is, so that no writer removes or renames another's: two processes may
// replace one file at once.
struct Sibling {
    Path path;
    File file;
};

Result<Sibling> create_sibling(const Path& path, os::Access access)
{
    auto sibling = Path(path) += fmt::format(".{}{}", random_hex(8), SIBLING_ENDING);
    auto file = TRY(os::create_new_file(sibling, access));
    return Sibling{std::move(sibling), std::move(file)};
}

Result<> write_durably(File& file, std::string_view content)
{
    TRY(file.write(content));
    TRY(os::sync_file(file));
    return file.close();
}

template <typename T>
Result<T> in_context(Result<T> outcome, std::string_view step)
{
    if (step.empty())
        return outcome;
    return std::move(outcome).context("{}", step);
}

} // namespace

Result<> replace_file(const Path& path, std::string_view content, const ReplaceOptions& options)
{
    auto sibling = TRY(in_context(create_sibling(path, options.access), options.write_context));
    ScopeExit discard([&] { best_effort(remove_if_present(sibling.path)); });

    TRY(in_context(write_durably(sibling.file, content), options.write_context));
    TRY(in_context(rename_path(sibling.path, path), options.commit_context));
    discard.dismiss();

    // The new content is in place by now, so a failure here is not one of the replacement.
    best_effort(os::sync_folder(path.parent_path()));
    return {};
}

std::vector<Path> leftover_siblings(const Path& path)
{
    const auto prefix = path_text(path.filename()) + ".";
    std::vector<Path> leftovers;
    for (auto& entry : list_folder(path.parent_path()).value_or(std::vector<Path>{})) {
        const auto name = path_text(entry.filename());
        if (name.starts_with(prefix) && name.ends_with(SIBLING_ENDING))
            leftovers.push_back(std::move(entry));
    }
    return leftovers;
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
