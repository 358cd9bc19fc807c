#include "workspace/preparation.h"

#include "common/build_settings.h"
#include "common/clock.h"
#include "json/json.h"
#include "os/files.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/replace_file.h"
#include "storage/state_file.h"
#include "workspace/paths.h"

namespace velmora {
namespace {

ProgramDataStatus blank_status(const Path& root)
{
    return {
        .base_path = path_text(root),
        .registry_path = path_text(preparation_record_path(root)),
        .log_path = path_text(installation_log_path(root)),
        .last_check = unix_timestamp_label(),
    };
}

Result<> ensure_folder(const Path& folder, std::string_view role, ProgramDataStatus& status)
{
    if (is_folder(folder)) {
        status.existing_directories.push_back(path_text(folder));
        return {};
    }
    TRY(make_folders(folder).context("Cannot create ProgramData {} {}", role, path_text(folder)));
    status.created_directories.push_back(path_text(folder));
    return {};
}

// Whatever stands at the probe's name, a link or a pipe too, goes first: writing through it would reach elsewhere.
Result<> write_probe(const Path& probe)
{
    TRY(remove_if_present(probe));
    auto file = TRY(os::create_new_file(probe, os::Access::Shared));
    TRY(file.write("Velmora ProgramData write test"));
    return file.close();
}

Result<> prove_writable(const Path& root)
{
    const auto probe = root / "Temp" / ".write-test";
    TRY(write_probe(probe).context("ProgramData is not writable"));
    return remove_if_present(probe).context("Cannot remove ProgramData write test");
}

Result<> prepare(const Path& root, ProgramDataStatus& status)
{
    TRY(ensure_folder(root, "root", status));
    for (const auto name : PROGRAMDATA_FOLDERS)
        TRY(ensure_folder(root / name, "directory", status));
    // Left in place, a record that the status refuses would bring the welcome back at every start.
    TRY(set_aside_unusable_preparation_record(root));
    TRY(write_platform_preparation_record(root));
    return prove_writable(root);
}

std::string preparation_summary(const ProgramDataStatus& status)
{
    if (status.error)
        return "ProgramData initialization failed: " + *status.error;
    if (status.created_directories.empty())
        return "ProgramData validation complete. Directory structure is ready.";
    return fmt::format("ProgramData initialized. Created {} path(s); all required directories are ready.",
        status.created_directories.size());
}

} // namespace

ProgramDataStatus initialize_programdata()
{
    const auto root = programdata_root();
    auto status = blank_status(root);
    if (const auto outcome = prepare(root, status); !outcome)
        status.error = outcome.error().text;

    status.missing_directories = get_programdata_status().missing_directories;
    status.writable = !status.error;
    status.ready = status.writable && status.missing_directories.empty();
    best_effort(append_installation_log(root, preparation_summary(status)));
    return status;
}

ProgramDataStatus get_programdata_status()
{
    const auto root = programdata_root();
    auto status = blank_status(root);
    if (is_folder(root))
        status.existing_directories.push_back(path_text(root));
    for (const auto name : PROGRAMDATA_FOLDERS) {
        auto& list = is_folder(root / name) ? status.existing_directories : status.missing_directories;
        list.push_back(path_text(root / name));
    }

    const bool prepared = platform_preparation_record_is_usable(root);
    if (!prepared && path_exists(preparation_record_path(root)))
        status.error = "Platform preparation record is missing or invalid.";
    status.ready = prepared && status.missing_directories.empty();
    status.writable = status.ready;
    return status;
}

Result<Path> write_platform_preparation_record(const Path& root)
{
    auto path = preparation_record_path(root);
    TRY(make_folders(path.parent_path()).context("Cannot create ProgramData registry directory"));
    if (path_exists(path))
        return path;

    const json::Object record{
        {"initialized", true},
        {"installDate", unix_timestamp_label()},
        {"platformPrepared", true},
        {"platformVersion", PLATFORM_VERSION},
        {"programDataPath", path_text(root)},
        {"schemaVersion", 1},
        {"welcomeCompleted", true},
    };
    TRY(replace_file(path, json::pretty(record)).context("Cannot create ProgramData registry"));
    return path;
}

// Records of earlier versions lack the last two members.
bool platform_preparation_record_is_usable(const Path& root)
{
    const auto record = try_read_state_file(preparation_record_path(root)).value_or(nullptr);
    return record["initialized"].as_bool() == true && record["platformPrepared"].as_bool() != false
        && record["welcomeCompleted"].as_bool() != false;
}

Result<bool> set_aside_unusable_preparation_record(const Path& root)
{
    if (!path_exists(preparation_record_path(root)) || platform_preparation_record_is_usable(root))
        return false;
    TRY(move_aside(preparation_record_path(root)).context("Cannot move the invalid Platform registry aside"));
    return true;
}

} // namespace velmora
