#include "update/discover.h"

#include "cloud/conventions.h"
#include "common/build_settings.h"
#include "common/clock.h"
#include "common/text.h"
#include "json/redaction.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "update/authority.h"
#include "update/channel.h"
#include "update/release_catalog.h"
#include "update/running_download.h"
#include "update/status.h"
#include "update/version_order.h"

namespace velmora {
namespace {

using Record = UpdateAuthority::Record;

Result<std::string> subscribed_channel()
{
    return TRY(load_platform_update_authority())->channel;
}

Result<CloudReply> ask_catalog(const Url& url, std::string_view channel)
{
    const HttpHeaders headers = {
        {"X-QZ-Client-Version", std::string(PLATFORM_VERSION)},
        {"X-QZ-Release-Channel", ascii_lower(channel)},
        {"X-QZ-Platform-Catalog", "public"},
    };
    return cloud_exchange(API_CLIENT, {url, accept_json() + headers, {}},
        {.send = "Platform update discovery request failed", .read = "Cannot read Platform update manifest"});
}

void begin_evidence(Record& record, const Url& url)
{
    record.discovery_endpoint = url.text();
    record.discovery_http_status = 0;
    record.discovery_response_received = false;
    record.discovery_raw_response.clear();
    record.discovery_parsed_latest_version.clear();
    record.discovery_parsed_update_available = false;
    record.discovery_missing_fields.clear();
    record.discovery_authority_source = CATALOG_AUTHORITY;
}

// This and the next note in the record what they see, also when they fail.
Result<json::Value> accept_reply(Record& record, const CloudReply& answer)
{
    auto parsed = json::parse(answer.text);
    record.discovery_http_status = answer.head.status;
    record.discovery_response_received = true;
    record.discovery_raw_response =
        parsed ? json::compact(redact_secret_json(*parsed)) : redact_secret_text(answer.text);

    if (!answer.head.is_success()) {
        return fail("HTTP {}: {}", answer.head.status,
            cloud_server_message(parsed.value_or(nullptr), "The update service rejected the request."));
    }
    auto reply = TRY(std::move(parsed).context("Platform update manifest is not valid JSON"));
    if (reply["success"].as_bool() == false)
        return Error{cloud_server_message(reply, "The public Platform release catalog rejected the request.")};
    return reply;
}

Result<PlatformRelease> accept_release(Record& record, PlatformRelease release)
{
    if (release.version.empty()) {
        record.discovery_missing_fields = {"latestVersion"};
        return fail("The Platform update manifest did not include latestVersion.");
    }
    record.discovery_parsed_latest_version = release.version;
    record.discovery_parsed_update_available = is_newer_than_running_platform(release.version);

    if (!record.discovery_parsed_update_available) {
        release.installer_url.clear();
        release.installer_filename.clear();
        return release;
    }
    record.discovery_missing_fields = missing_installer_fields(release);
    return validate_installer_fields(std::move(release));
}

void offer_release(Record& record, const PlatformRelease& release)
{
    adopt_discovered_version(record);
    record.schema_version = 3;
    record.mandatory = release.mandatory;
    record.release_notes = release.notes;
    record.release_notes_available = !release.notes.empty();
    record.installer_url = release.installer_url;
    record.installer_filename = release.installer_filename;
    record.installer_size = release.installer_size;
    record.installer_sha256 = release.sha256;
    record.signature = release.signature;
    record.signing_key_id = release.signing_key_id;
    record.published_at = release.published_at;
    record.staged_path.clear();
    record.downloaded_bytes = 0;
    record.last_error.clear();
}

Result<> take_answer(Record& record, const Result<CloudReply>& answer, std::string_view asked_channel)
{
    const auto reply = TRY(accept_reply(record, TRY(answer)));
    const auto release = TRY(accept_release(record, read_platform_release(reply)));
    const auto channel = TRY(normalize_update_channel(release.channel.empty() ? asked_channel : release.channel));

    // A channel that the user chose while the request was out is the later word.
    if (record.channel == asked_channel)
        record.channel = channel;
    offer_release(record, release);
    return {};
}

Result<> note_discovery(Record& record, const Url& url, const Result<CloudReply>& answer, std::string_view channel)
{
    begin_evidence(record, url);
    auto outcome = take_answer(record, answer, channel);
    if (!outcome) {
        record.state = STATE_ERROR;
        // The evidence may name a newer version, and the earlier release's installer must not pass for that one.
        forget_installer(record);
    }
    return outcome;
}

} // namespace

Result<PlatformUpdateDiscoveryResult> discover_platform_update()
{
    const DownloadWatch watch;
    const auto channel = TRY(subscribed_channel());
    const auto url = TRY(platform_release_catalog_url(channel));
    const auto answer = ask_catalog(url, channel);

    auto authority = TRY(load_platform_update_authority());
    auto discovered = *authority;
    const auto outcome = note_discovery(discovered, url, answer, channel);
    // A download keeps the evidence too: after a cancel, the load derives the version from it.
    if (!watch.saw_download())
        *authority = std::move(discovered);
    authority->checked_at = unix_timestamp_label();

    if (!outcome) {
        authority->last_error = outcome.error().text;
        best_effort(authority.save());
        return outcome.error();
    }
    TRY(authority.save().context("Cannot save Platform update discovery result"));
    best_effort(append_installation_log(programdata_root(),
        fmt::format("M3.2 public Platform release catalog discovery completed for channel {}.", authority->channel)));
    return PlatformUpdateDiscoveryResult{platform_update_status_view(*authority), url.text()};
}

} // namespace velmora
