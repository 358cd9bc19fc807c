#pragma once

#include "common/build_settings.h"
#include "common/product_id.h"
#include "storage/folders.h"
#include "workspace/paths.h"

// Where the self-update keeps its files. These only form the paths.
namespace velmora {

inline Path platform_update_folder()
{
    return platform_folder(programdata_root());
}

inline Path platform_update_manifest_path()
{
    return platform_update_folder() / "platform-update.json";
}

// The lock file of the claims on the pending plan, which outlives it.
inline Path pending_platform_update_lock_path()
{
    return platform_update_folder() / "pending-platform-update.lock";
}

inline Path platform_update_staging_path()
{
    return platform_update_folder() / "UpdateStaging";
}

inline Path platform_download_report_path()
{
    return platform_update_folder() / "platform-download-report.json";
}

inline Path platform_rollback_path()
{
    return platform_update_folder() / "Rollback" / normalize_product_key(PLATFORM_VERSION);
}

inline Path platform_install_report_path()
{
    return platform_update_folder() / "platform-install-report.json";
}

} // namespace velmora
