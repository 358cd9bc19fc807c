/*
 * Builds the start banner as one string: a framed title, then a line for each build fact, with the
 * registered commands listed beneath their count. It only formats what it is given and looks at no
 * file itself.
 */
#include "shell/banner.h"

#include "common/file.h"

namespace velmora {
namespace {

// Pads the label to 13 characters so that the colons line up: "Commands" has 8 and gets five
// spaces. A longer label is not cut but pushes its colon to the right.
std::string fact(std::string_view label, const auto& value)
{
    return fmt::format(" {:<13}: {}\n", label, value);
}

std::string file_name(const Path& path)
{
    return path_text(path.filename());
}

std::string file_fact(const std::string& path, bool exists)
{
    return fact(file_name(path), fmt::format("{} (exists={})", path, exists));
}

} // namespace

std::string console_banner(const BuildCommandRegistryVerification& build)
{
    const std::string rule(60, '=');
    auto text = fmt::format(
        "\n{0}\n Velmora Desktop Platform · v{1} Published Release Rollback\n{0}\n", rule, build.package_version);
    text += fact("Build marker", build.build_marker);
    text += fact("Build profile", build.build_profile);
    text += fact("Executable", build.current_executable);
    text += fact("Manifest dir", build.build_manifest_dir);
    text += file_fact(build.build_manifest_path, build.build_manifest_exists);
    text += file_fact(build.source_entry_path, build.source_entry_exists);
    // The label follows the file name in the entry path. Without a hash the line still appears,
    // with "unavailable".
    text += fact(file_name(build.source_entry_path) + " SHA256", build.source_entry_sha256.value_or("unavailable"));
    text += fact("Commands", build.registered_command_count);
    for (const auto& name : build.registered_commands)
        text += fmt::format("   - {}\n", name);
    text += fact("Verification command registered", build.verification_command_registered);
    return text + rule + "\n\n";
}

} // namespace velmora
