#include "storage/replace_file.h"

#include "common/clock.h"
#include "common/guarded.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "crypto/random.h"

#include <map>

namespace velmora {
namespace {

constexpr std::string_view SIBLING_ENDING = ".tmp";
constexpr size_t SIBLING_DIGITS = 16;
// "." and the digits, then the ending.
constexpr size_t SIBLING_ADDS = 1 + SIBLING_DIGITS + SIBLING_ENDING.size();
// No writer of a state file takes this long, so a sibling as old as that is no live writer's.
constexpr auto ABANDONED_AFTER = std::chrono::hours(1);

// The file's name, cut at the start of a character where the sibling's name would be longer than the folder allows.
// Siblings of two long names that begin alike then look alike, which only lets the sweep of one clear what crashed
// writers of the other left over an hour ago.
std::string sibling_stem(const Path& path)
{
    auto stem = path.filename().native();
    const size_t longest = os::longest_file_name(path.parent_path());
    if (stem.size() + SIBLING_ADDS <= longest)
        return stem;
    const size_t cut = longest > SIBLING_ADDS ? longest - SIBLING_ADDS : 0;
    // A character has at most three bytes after its first; a name that is no UTF-8 is cut where it fits.
    size_t end = cut;
    while (end > 0 && cut - end < 3 && is_utf8_continuation(stem[end]))
        --end;
    if (is_utf8_continuation(stem[end]))
        end = cut;
    stem.resize(end);
    return stem;
}

// "<stem>.<16 lower-case hexadecimal digits>.tmp", as create_sibling names it.
bool is_sibling(std::string_view stem, const Path& entry)
{
    const auto file = entry.filename();
    const std::string_view name = file.native();
    if (name.size() != stem.size() + SIBLING_ADDS || !name.starts_with(stem))
        return false;
    const auto added = name.substr(stem.size());
    return added.starts_with('.') && added.ends_with(SIBLING_ENDING)
        && added.substr(1, SIBLING_DIGITS).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Each writer's own, created where nothing is, so that no writer removes or renames another's: two processes may
// replace one file at once.
struct Sibling {
    Path path;
    File file;
};

Result<Sibling> create_sibling(const Path& path, os::Access access)
{
    auto sibling =
        path.parent_path() / fmt::format("{}.{}{}", sibling_stem(path), random_hex(SIBLING_DIGITS / 2), SIBLING_ENDING);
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
    const auto stem = sibling_stem(path);
    for (const auto& entry : list_folder(path.parent_path()).value_or(std::vector<Path>{})) {
        const auto age = is_sibling(stem, entry) ? os::age_of_regular_file(entry) : std::nullopt;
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
    const auto stem = sibling_stem(path);
    auto leftovers = list_folder(path.parent_path()).value_or(std::vector<Path>{});
    std::erase_if(
        leftovers, [&](const Path& entry) { return entry.filename() != earlier && !is_sibling(stem, entry); });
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
