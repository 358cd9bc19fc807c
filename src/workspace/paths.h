#pragma once

#include "common/file.h"

#include <array>
#include <optional>

namespace velmora {

// The folders of a complete workspace, in the order in which they are created and reported.
inline constexpr auto PROGRAMDATA_FOLDERS = std::to_array<std::string_view>({"Downloads", "Packages", "Products",
    "Backups", "Registry", "Logs", "Temp", "Platform", "ProtectedRuntime", "TrustedModules"});

Path platform_folder(const Path& root);
Path preparation_record_path(const Path& root);
Path installation_manifest_path(const Path& root);
Path installation_report_path(const Path& root);
Path pending_platform_update_plan_path(const Path& root);
Path release_info_path(const Path& root);

// The root, or the folder of that kind ("logs", "temp", …), whether it exists or not.
Result<std::string> get_programdata_path(const std::optional<std::string>& kind);

} // namespace velmora
