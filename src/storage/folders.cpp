#include "storage/folders.h"

#include "common/build_settings.h"
#include "os/folders.h"

namespace velmora {

Path programdata_root()
{
    return os::program_data_folder() / "Velmora";
}

Result<Path> app_config_dir()
{
    auto folder =
        TRY(os::config_folder(os::Missing::Make).context("Cannot resolve app config directory")) / APP_IDENTIFIER;
    TRY(make_folders(folder).context("Cannot create app config directory"));
    return folder;
}

Result<Path> app_cache_dir()
{
    return TRY(os::cache_folder(os::Missing::Make)) / APP_IDENTIFIER;
}

Result<Path> app_data_dir()
{
    return TRY(os::data_folder(os::Missing::Make)) / APP_IDENTIFIER;
}

} // namespace velmora
