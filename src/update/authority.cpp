#include "update/authority.h"

#include "common/clock.h"
#include "common/text.h"
#include "storage/logs.h"
#include "storage/replace_file.h"
#include "storage/state_file.h"
#include "update/channel.h"
#include "update/paths.h"
#include "update/running_download.h"
#include "update/version_order.h"
#include "workspace/installation_manifest.h"

#include <algorithm>

namespace velmora {
namespace {

using Record = UpdateAuthority::Record;

std::mutex authority_mutex;

bool is_under_way(std::string_view state)
{
    // A download that could not record its end, on a full disk for one, leaves "downloading" behind. Only this
    // process downloads for this user on the workspace, so it knows.
    if (state == STATE_DOWNLOADING)
        return RunningDownload::exists();
    static constexpr std::array ACTIVE = {STATE_READY, STATE_INSTALLING, STATE_RESTART_REQUIRED};
    return std::ranges::find(ACTIVE, state) != ACTIVE.end();
}

bool has_discovery_evidence(const Record& record)
{
    return record.discovery_response_received && record.discovery_http_status / 100 == 2
        && record.discovery_authority_source == CATALOG_AUTHORITY && !is_blank(record.discovery_parsed_latest_version);
}

void mark_not_checked(Record& record)
{
    record.latest_version = PLATFORM_VERSION;
    record.state = STATE_NOT_CHECKED;
    record.source = "Awaiting Public Release Catalog";
    record.discovery_authority_source = "Not Checked";
    forget_installer(record);
}

void derive_state(Record& record)
{
    if (has_discovery_evidence(record))
        adopt_discovered_version(record);
    else
        mark_not_checked(record);
}

} // namespace

UpdateAuthority::UpdateAuthority()
    : lock_(authority_mutex)
{
}

Result<> UpdateAuthority::save() const
{
    return replace_file(platform_update_manifest_path(), json::pretty(record_));
}

Result<> UpdateAuthority::create()
{
    const auto installation = TRY(get_commercial_installation_manifest());
    record_.schema_version = 1;
    record_.current_version = PLATFORM_VERSION;
    record_.channel = normalize_update_channel(installation.installation_channel).value_or("Stable");
    record_.checked_at = unix_timestamp_label();
    mark_not_checked(record_);

    TRY(save().context("Cannot create Platform update authority manifest"));
    best_effort(append_installation_log(programdata_root(), "M2 Platform Update Authority initialized."));
    return {};
}

Result<> UpdateAuthority::read()
{
    record_ = TRY(read_state_file<Record>(platform_update_manifest_path(), "Platform update authority manifest"));
    record_.current_version = PLATFORM_VERSION;
    record_.channel = TRY(normalize_update_channel(record_.channel));
    if (!is_under_way(record_.state))
        derive_state(record_);
    return save().context("Cannot update Platform update authority manifest");
}

Result<UpdateAuthority> load_platform_update_authority()
{
    TRY(make_folders(platform_update_folder()).context("Cannot create Platform update authority directory"));
    UpdateAuthority authority;
    TRY(is_file(platform_update_manifest_path()) ? authority.read() : authority.create());
    return authority;
}

std::string_view state_for_latest_version(std::string_view latest_version)
{
    return is_newer_than_running_platform(latest_version) ? STATE_UPDATE_AVAILABLE : STATE_UP_TO_DATE;
}

void adopt_discovered_version(Record& record)
{
    record.latest_version = record.discovery_parsed_latest_version;
    record.state = state_for_latest_version(record.latest_version);
    record.source = "Public Platform Release Catalog";
}

void forget_installer(Record& record)
{
    for (auto* text : {&record.release_notes, &record.installer_url, &record.installer_filename,
             &record.installer_sha256, &record.signature, &record.signing_key_id, &record.staged_path})
        text->clear();
    record.installer_size = record.downloaded_bytes = 0;
    record.mandatory = record.release_notes_available = record.sha256_verified = record.signature_verified = false;
}

} // namespace velmora
