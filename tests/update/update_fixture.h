#pragma once

#include "records/update.h"
#include "support/headless_app.h"
#include "support/local_cloud.h"
#include "update/paths.h"
#include "update/status.h"

namespace velmora {

inline constexpr std::string_view CATALOG_ROUTE = "api.publicPlatformReleaseCatalog";

using UpdateRecord = PlatformUpdateAuthorityManifest;

PlatformUpdateStatusView update_status();
// As it lies on disk: unlike a status request, this derives nothing.
UpdateRecord stored_record();
void edit_record(const std::function<void(UpdateRecord&)>& edit);

json::Value read_json(const Path& path);
Path plan_path();
std::string installation_log();

class UpdateWithCloud : public CloudSandbox {
protected:
    static constexpr std::string_view INSTALLER_TEXT = "#!/bin/sh\necho installing\n";

    UpdateWithCloud();

    // Version 3.0.0 as "setup.exe", unless the options say otherwise.
    json::Value publish(json::Object options = {});
    json::Value publish_and_discover(json::Object options = {});

    // As on_small_disk, for work that needs the folders above to show their true owners, as the hand-off's check
    // does. Only root may mount outside a user namespace of its own, in which root's folders read as another user's:
    // for anyone else the test is skipped.
    void on_small_disk_with_owners(
        const Path& folder, uint64_t bytes, const std::function<void()>& work, unsigned long flags = 0);

    const Path installer = platform_update_staging_path() / "setup.exe";
    HeadlessApp app;
};

} // namespace velmora
