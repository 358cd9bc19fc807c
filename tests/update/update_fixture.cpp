/*
 * Gives the update tests direct access to the plan, the record and the log in the sandbox's
 * workspace, and a local cloud to publish installers to. Reads go through must, so the file has to
 * exist by then. publish fills in defaults before calling the cloud, and publish_and_discover then
 * lets the Platform find the result.
 */
#include "update_fixture.h"

#include "storage/logs.h"
#include "storage/state_file.h"
#include "update/discover.h"

namespace velmora {

PlatformUpdateStatusView update_status()
{
    return must(get_platform_update_authority_status());
}

UpdateRecord stored_record()
{
    return must(read_state_file<UpdateRecord>(platform_update_manifest_path(), "record"));
}

void edit_record(const std::function<void(UpdateRecord&)>& edit)
{
    // The record must already exist; tests call update_status() first to have one stored.
    auto record = stored_record();
    edit(record);
    put_file(platform_update_manifest_path(), json::pretty(record));
}

json::Value read_json(const Path& path)
{
    return must(read_state_file(path, path.string()));
}

Path plan_path()
{
    return pending_platform_update_plan_path(programdata_root());
}

std::string installation_log()
{
    return must(read_file(installation_log_path(programdata_root())));
}

UpdateWithCloud::UpdateWithCloud()
    : CloudSandbox(LocalCloud::Stock::Empty)
{
}

json::Value UpdateWithCloud::publish(json::Object options)
{
    // Keys that the caller has set are kept, so a given version wins over "3.0.0".
    options.insert({{"version", "3.0.0"}, {"filename", "setup.exe"}, {"content", INSTALLER_TEXT}});
    return cloud.call("publishInstaller", options);
}

json::Value UpdateWithCloud::publish_and_discover(json::Object options)
{
    auto published = publish(std::move(options));
    must(discover_platform_update());
    return published;
}

void UpdateWithCloud::on_small_disk_with_owners(
    const Path& folder, uint64_t bytes, const std::function<void()>& work, unsigned long flags)
{
    // The skip returns from this function only, without running work; the calling test goes on
    // after the call.
    if (geteuid() != 0)
        GTEST_SKIP() << "Only root can mount a disk on which root's folders above it still read as root's.";
    on_small_disk(folder, bytes, work, flags);
}

} // namespace velmora
