#include "storage/replace_file.h"

#include "common/clock.h"
#include "common/guarded.h"
#include "common/scope_exit.h"
#include "crypto/random.h"

#include <map>

namespace velmora {
namespace {

constexpr std::string_view SIBLING_ENDING = ".tmp";
constexpr size_t SIBLING_RANDOM_BYTES = 8;
// No writer of a state file takes this long, so a sibling as old as that is no live writer's.
constexpr auto ABANDONED_AFTER = std::chrono::hours(1);

// "<name>.<16 lower-case hexadecimal digits>.tmp", as create_sibling names it.
bool is_sibling_of(const Path& path, const Path& entry)
{
    constexpr size_t DIGITS = 2 * SIBLING_RANDOM_BYTES;
    const auto file = path.filename().native();
    const auto name = entry.filename().native();
    if (name.size() != file.size() + 1 + DIGITS + SIBLING_ENDING.size() || !name.starts_with(file + ".")
        || !name.ends_with(SIBLING_ENDING))
        return false;
    return name.substr(file.size() + 1, DIGITS).find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Each writer's own, created where nothing is, so that no writer removes or renames another's: two processes may
// replace one file at once.
struct Sibling {
    Path path;
    File file;
};

Result<Sibling> create_sibling(const Path& path, os::Access access)
{
    auto sibling = Path(path) += fmt::format(".{}{}", random_hex(SIBLING_RANDOM_BYTES), SIBLING_ENDING);
    auto file = TRY(os::create_new_file(sibling, access));
    return Sibling{std::move(sibling), std::move(file)};
}

Result<> write_durably(File& file, std::string_view content)
{
    TRY(file.write(content));
    TRY(os::sync_file(file));
    return file.close();
}

// When this process last looked at each file's siblings.
Guarded<std::map<Path, std::chrono::steady_clock::time_point>> SIBLINGS_LOOKED_AT;

// One that is young now cannot be cleared within the hour, so looking more often would only cost a look at each young
// one at every replacement, however many crashes have left them.
bool time_to_look_at_siblings(const Path& path)
{
    const auto now = std::chrono::steady_clock::now();
    const auto looked = SIBLINGS_LOOKED_AT.lock();
    if (!looked)
        return false;
    const auto [last, first] = looked->try_emplace(path, now);
    if (!first && now - last->second < ABANDONED_AFTER)
        return false;
    last->second = now;
    return true;
}

// Only a crash leaves a sibling behind, and since each has a name of its own, no later writer would reuse it.
void clear_abandoned_siblings(const Path& path)
{
    if (!time_to_look_at_siblings(path))
        return;
    for (const auto& entry : list_folder(path.parent_path()).value_or(std::vector<Path>{})) {
        const auto age = is_sibling_of(path, entry) ? os::age_of_regular_file(entry) : std::nullopt;
        if (age && *age > ABANDONED_AFTER)
            best_effort(remove_if_present(entry));
    }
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
    clear_abandoned_siblings(path);
    return {};
}

std::vector<Path> leftover_siblings(const Path& path)
{
    const auto earlier = (Path(path) += SIBLING_ENDING).filename();
    auto leftovers = list_folder(path.parent_path()).value_or(std::vector<Path>{});
    std::erase_if(
        leftovers, [&](const Path& entry) { return entry.filename() != earlier && !is_sibling_of(path, entry); });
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
