#include "workspace/paths.h"

#include "common/text.h"
#include "storage/folders.h"

namespace velmora {

Path platform_folder(const Path& root)
{
    return root / "Platform";
}

Path preparation_record_path(const Path& root)
{
    return root / "Registry" / "platform.json";
}

Path installation_manifest_path(const Path& root)
{
    return platform_folder(root) / "installation.json";
}

Path installation_report_path(const Path& root)
{
    return platform_folder(root) / "install-report.json";
}

Path pending_platform_update_plan_path(const Path& root)
{
    return platform_folder(root) / "pending-platform-update.json";
}

Path release_info_path(const Path& root)
{
    return platform_folder(root) / "release-info.json";
}

Result<std::string> get_programdata_path(const std::optional<std::string>& kind)
{
    const auto name = ascii_lower(kind.value_or(""));
    if (name.empty() || name == "root")
        return path_text(programdata_root());

    // The last two folders hold protected products, and have no kind.
    for (const auto folder : std::span(PROGRAMDATA_FOLDERS).first(PROGRAMDATA_FOLDERS.size() - 2)) {
        if (equals_ignoring_case(name, folder))
            return path_text(programdata_root() / folder);
    }
    return fail("Unknown ProgramData path kind: {}", name);
}

} // namespace velmora
