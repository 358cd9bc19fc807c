#include "workspace/installed_version.h"

#include "common/clock.h"
#include "common/release.h"
#include "common/text.h"
#include "common/version.h"
#include "os/process.h"
#include "storage/folders.h"
#include "storage/replace_file.h"
#include "storage/state_file.h"
#include "workspace/paths.h"

#include <ranges>

namespace velmora {
namespace {

using Authority = InstalledPlatformVersionAuthority;

constexpr auto UNINSTALL_ROOTS = std::to_array<std::string_view>({
    R"(HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall)",
    R"(HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall)",
    R"(HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall)",
});

// A value's line reads "<name> <type> <data>". Empty when the key has no such value.
std::string run_uninstall_registry_query(const std::string& key, const std::string& value_name)
{
    const auto output = os::run_and_capture({"reg.exe", "query", key, "/v", value_name});
    if (!output || !output->succeeded)
        return {};
    const auto text = to_utf8_lossy(output->standard_output);
    for (const auto line : split_lines(text)) {
        const auto words = split_words(line);
        if (words.size() > 2 && words[0].starts_with(value_name))
            return join(words | std::views::drop(2), " ");
    }
    return {};
}

// The search also finds keys that merely mention our name.
std::vector<std::string> keys_that_mention_us(std::string_view root)
{
    std::vector<std::string> keys;
    const auto output =
        os::run_and_capture({"reg.exe", "query", std::string(root), "/s", "/f", std::string(PLATFORM_NAME), "/d"});
    const auto text = output ? to_utf8_lossy(output->standard_output) : "";
    for (const auto line : split_lines(text)) {
        if (trim(line).starts_with("HKEY_"))
            keys.emplace_back(trim(line));
    }
    return keys;
}

std::optional<Authority> highest_registered_version()
{
    std::optional<Authority> highest;
    for (const auto root : UNINSTALL_ROOTS) {
        for (const auto& key : keys_that_mention_us(root)) {
            if (!equals_ignoring_case(run_uninstall_registry_query(key, "DisplayName"), PLATFORM_NAME))
                continue;
            const auto version = run_uninstall_registry_query(key, "DisplayVersion");
            if (is_valid_platform_version(version)
                && (!highest || version_sort_key(version) > version_sort_key(highest->version)))
                highest = Authority{.version = version, .source = "windows-uninstall-registry", .registry_key = key};
        }
    }
    return highest;
}

Authority decide_version(const Path& record_path)
{
    if (const auto registered = highest_registered_version())
        return *registered;

    // Without a key the record only echoes the build that wrote it, and must not outrank a later build.
    auto stored = try_read_state_file<Authority>(record_path);
    if (stored && is_valid_platform_version(stored->version)
        && (stored->registry_key || stored->version == PLATFORM_VERSION)) {
        stored->source = "programdata-record-fallback";
        return *stored;
    }
    return {.version = std::string(PLATFORM_VERSION), .source = "compiled-source-fallback"};
}

} // namespace

Authority get_installed_platform_version_authority()
{
    const auto path = platform_folder(programdata_root()) / "installed-platform-version.json";
    auto authority = decide_version(path);
    authority.record_path = path_text(path);
    authority.resolved_at = unix_timestamp_label();

    best_effort(make_folders(path.parent_path()));
    best_effort(replace_file(path, json::pretty(authority)));
    return authority;
}

} // namespace velmora
