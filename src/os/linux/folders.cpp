#include "os/folders.h"

#include "common/text.h"
#include "os/files.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace velmora::os {
namespace {

// The XDG rules ignore a relative path.
std::optional<Path> absolute_path_in(const char* variable)
{
    if (const auto folder = environment_variable(variable); folder && folder->starts_with('/'))
        return Path(*folder);
    return std::nullopt;
}

Result<Path> base_folder(const char* variable, std::string_view below_home, Missing missing)
{
    auto folder = absolute_path_in(variable);
    if (!folder)
        folder = TRY(home_folder()) / below_home;
    // A umask that lets the group write would otherwise open the folder, and what we keep in it, to them. Where it
    // cannot be made, making ours in it fails with the cause.
    if (missing == Missing::Make && folder->is_absolute())
        best_effort(make_private_path(*folder));
    return *folder;
}

std::string without_shell_escapes(std::string_view text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// user-dirs.dirs has lines such as XDG_DESKTOP_DIR="$HOME/Schreibtisch". As in a shell, the last one holds.
Result<Path> user_folder(std::string_view name, std::string_view below_home)
{
    const auto home = TRY(home_folder());
    const auto settings = read_file(TRY(config_folder()) / "user-dirs.dirs").value_or("");
    const auto opening = fmt::format("XDG_{}_DIR=\"", name);
    constexpr std::string_view HOME = "$HOME";

    Path folder = home / below_home;
    for (auto line : split_lines(settings)) {
        line = trim(line);
        if (!line.starts_with(opening) || !line.ends_with('"'))
            continue;
        const auto value = without_shell_escapes(line.substr(opening.size(), line.size() - opening.size() - 1));
        if (value.starts_with(HOME))
            folder = home.string() + value.substr(HOME.size());
        else if (value.starts_with('/'))
            folder = value;
    }
    return folder;
}

} // namespace

std::optional<std::string> environment_variable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || *value == '\0')
        return std::nullopt;
    return value;
}

Result<Path> home_folder()
{
    if (const auto home = environment_variable("HOME"))
        return Path(*home);
    return registered_home_folder();
}

Result<Path> registered_home_folder()
{
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> texts{};
    getpwuid_r(geteuid(), &entry, texts.data(), texts.size(), &found);
    if (!found)
        return fail("unknown path");
    return Path(found->pw_dir);
}

std::vector<LockFolder> lock_folders()
{
    std::vector<LockFolder> folders;
    if (const auto home = registered_home_folder())
        folders.push_back({.path = resolve_as_far_as_there(*home / ".local/state"), .shared = true});
    const auto runtime = Path("/run/user") / std::to_string(geteuid());
    if (is_real_folder(runtime))
        folders.push_back({.path = runtime});
    return folders;
}

Path program_data_folder()
{
    if (const auto folder = environment_variable("PROGRAMDATA"))
        return *folder;
    return data_folder(Missing::Make).value_or("/var/lib");
}

Result<Path> config_folder(Missing missing)
{
    return base_folder("XDG_CONFIG_HOME", ".config", missing);
}

Result<Path> cache_folder(Missing missing)
{
    return base_folder("XDG_CACHE_HOME", ".cache", missing);
}

Result<Path> data_folder(Missing missing)
{
    return base_folder("XDG_DATA_HOME", ".local/share", missing);
}

std::optional<Path> runtime_folder()
{
    return absolute_path_in("XDG_RUNTIME_DIR");
}

Path temporary_folder()
{
    return absolute_path_in("TMPDIR").value_or("/tmp");
}

Result<Path> desktop_folder()
{
    return user_folder("DESKTOP", "Desktop");
}

Result<Path> downloads_folder()
{
    return user_folder("DOWNLOAD", "Downloads");
}

Result<Path> current_executable()
{
    return resolve_path("/proc/self/exe");
}

} // namespace velmora::os
