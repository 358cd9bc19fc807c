#include "workspace/release_info.h"

#include "common/clock.h"
#include "common/release.h"
#include "json/json.h"
#include "storage/replace_file.h"
#include "workspace/paths.h"

namespace velmora {

Result<Path> write_release_info(const Path& root)
{
    TRY(make_folders(platform_folder(root)).context("Cannot create Platform release-info directory"));
    const json::Object info{
        {"buildId", BUILD_ID},
        {"generatedAt", unix_timestamp_label()},
        {"installerBuild", INSTALLER_BUILD},
        {"platformVersion", PLATFORM_VERSION},
        {"releaseChannel", RELEASE_CHANNEL},
        {"releaseId", RELEASE_ID},
        {"schemaVersion", 1},
    };
    auto path = release_info_path(root);
    TRY(replace_file(path, json::pretty(info)).context("Cannot write Platform release-info file"));
    return path;
}

} // namespace velmora
