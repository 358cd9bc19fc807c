/*
 * Turns the stored update record into the view that callers get, either as it stands or after
 * judging its state again. Both entry points load the authority, keep it until the view is built,
 * and share platform_update_status_view. The refresh saves the record before it answers, so a
 * caller gets a refreshed view only once the save has succeeded.
 */
#include "update/status.h"

#include "common/clock.h"
#include "storage/logs.h"
#include "update/authority.h"
#include "update/paths.h"
#include "update/running_download.h"
#include "update/signature.h"
#include "update/version_order.h"

namespace velmora {
namespace {

// STATE_UP_TO_DATE has no row because label_of falls back to its label. A new state needs a row
// here, or it will be shown as up to date.
constexpr std::pair<std::string_view, const char*> STATE_LABELS[] = {
    {STATE_UPDATE_AVAILABLE, "Update Available"},
    {STATE_DOWNLOADING, "Downloading"},
    {STATE_READY, "Ready to Install"},
    {STATE_INSTALLING, "Installing"},
    {STATE_RESTART_REQUIRED, "Restart Required"},
    {STATE_ERROR, "Attention Required"},
};

std::string label_of(std::string_view state)
{
    for (const auto& [name, label] : STATE_LABELS) {
        if (name == state)
            return label;
    }
    return "Platform Is Up to Date";
}

} // namespace

PlatformUpdateStatusView platform_update_status_view(const PlatformUpdateAuthorityManifest& record)
{
    // update_available comes from the two versions and not from the state, so latest 2.7.25 over
    // current 2.7.24 gives true even beside an error. signature_metadata_valid is also worked out
    // anew and judges form only, while signature_verified is the stored outcome.
    return {
        .current_version = record.current_version,
        .latest_version = record.latest_version,
        .channel = record.channel,
        .state = record.state,
        .state_label = label_of(record.state),
        .update_available = compare_platform_versions(record.latest_version, record.current_version) > 0,
        .mandatory = record.mandatory,
        .checked_at = record.checked_at,
        .source = record.source,
        .manifest_path = path_text(platform_update_manifest_path()),
        .release_notes_available = record.release_notes_available,
        .release_notes = record.release_notes,
        .installer_filename = record.installer_filename,
        .installer_size = record.installer_size,
        .installer_sha256 = record.installer_sha256,
        .signature_metadata_valid = update_signature_metadata_valid(record.signature, record.signing_key_id),
        .signing_key_id = record.signing_key_id,
        .published_at = record.published_at,
        .staged_path = record.staged_path,
        .downloaded_bytes = record.downloaded_bytes,
        .sha256_verified = record.sha256_verified,
        .signature_verified = record.signature_verified,
        .download_report_path = record.download_report_path,
        .last_error = record.last_error,
        .discovery_endpoint = record.discovery_endpoint,
        .discovery_http_status = record.discovery_http_status,
        .discovery_response_received = record.discovery_response_received,
        .discovery_raw_response = record.discovery_raw_response,
        .discovery_parsed_latest_version = record.discovery_parsed_latest_version,
        .discovery_parsed_update_available = record.discovery_parsed_update_available,
        .discovery_missing_fields = record.discovery_missing_fields,
        .discovery_authority_source = record.discovery_authority_source,
    };
}

Result<PlatformUpdateStatusView> get_platform_update_authority_status()
{
    auto authority = TRY(load_platform_update_authority());
    return platform_update_status_view(*authority);
}

Result<PlatformUpdateStatusView> refresh_platform_update_authority()
{
    auto authority = TRY(load_platform_update_authority());
    authority->checked_at = unix_timestamp_label();
    // Judging the state during a download would overwrite "downloading". The question is asked
    // while the authority is held, as RunningDownload requires.
    if (!RunningDownload::exists())
        authority->state = state_for_latest_version(authority->latest_version);

    TRY(authority.save().context("Cannot refresh Platform update authority"));
    // The record is already saved, so a failed log entry does not fail the refresh.
    best_effort(append_installation_log(programdata_root(), "M2 Platform update authority refreshed locally."));
    return platform_update_status_view(*authority);
}

} // namespace velmora
