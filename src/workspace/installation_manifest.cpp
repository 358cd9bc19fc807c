/*
 * Keeps the installation manifest: its identities, the version it was last written by, and a
 * history of events. Both public calls go through refresh_manifest, which holds the lock while it
 * reads or creates the manifest, adopts the running version if that has changed, notes an event if
 * one was given, and writes the file back. The file is thus rewritten even by a call that only
 * asks for the manifest.
 */
#include "workspace/installation_manifest.h"

#include "common/clock.h"
#include "common/release.h"
#include "common/text.h"
#include "crypto/random.h"
#include "crypto/sha256.h"
#include "os/folders.h"
#include "storage/folders.h"
#include "storage/replace_file.h"
#include "storage/state_file.h"
#include "workspace/paths.h"

#include <mutex>

namespace velmora {
namespace {

using Manifest = CommercialInstallationManifest;

// The update commands come here on workers. Two first calls at once must not make two sets of identities.
std::mutex manifest_mutex;

void add_history(Manifest& manifest, std::string event, std::optional<std::string> from_version, const std::string& now)
{
    manifest.history.push_back({
        .event = std::move(event),
        .from_version = std::move(from_version),
        .to_version = std::string(PLATFORM_VERSION),
        .occurred_at = now,
        .installer_build = std::string(INSTALLER_BUILD),
    });
}

// from_version is taken by value because refresh_manifest passes the manifest's own
// platform_version, which is overwritten here. It must be tested for the installation type before
// it is moved into the history.
void adopt_running_version(Manifest& manifest, std::optional<std::string> from_version, const std::string& now)
{
    manifest.platform_version = PLATFORM_VERSION;
    manifest.installer_version = PLATFORM_VERSION;
    manifest.installer_build = INSTALLER_BUILD;
    manifest.installer_sha256 = current_executable_sha256();
    manifest.installation_type = from_version ? "Upgrade" : "Fresh";
    manifest.last_updated_at = now;
    add_history(manifest, manifest.installation_type, std::move(from_version), now);
}

// A report without a manifest is what a version from before the manifest left behind.
Manifest new_manifest(const Path& root, const std::string& now)
{
    const auto report = try_read_state_file<PlatformInstallationReport>(installation_report_path(root));
    Manifest manifest{
        .schema_version = 1,
        .install_id = "QZ-INSTALL-" + ascii_upper(random_uuid()),
        .platform_instance_id = "QZ-INSTANCE-" + ascii_upper(random_uuid()),
        .installation_channel = "Stable",
        .installed_at = report ? report->install_date : now,
    };
    // With a report, the first history entry is an "Upgrade" from the reported version, and
    // without one it is "Fresh" with no earlier version.
    adopt_running_version(manifest, report ? std::optional(report->platform_version) : std::nullopt, now);
    return manifest;
}

void note_event(Manifest& manifest, std::string_view event, const std::string& now)
{
    const auto& history = manifest.history;
    // If adopt_running_version has just added "Upgrade" in this call, recording "Upgrade" must not
    // add it twice. Both entries would carry the same time, because refresh_manifest reads the
    // clock once.
    const bool just_noted = !history.empty() && history.back().event == event && history.back().occurred_at == now;
    if (!just_noted)
        add_history(manifest, std::string(event), manifest.platform_version, now);
    manifest.installation_type = event;
    manifest.last_updated_at = now;
}

Result<Manifest> refresh_manifest(std::optional<std::string_view> event)
{
    // The lock covers reading as well as writing, or one of two callers could lose the other's
    // history entry. It is not recursive, so nothing called below may come back here.
    const std::scoped_lock lock(manifest_mutex);
    const auto root = programdata_root();
    const auto path = installation_manifest_path(root);
    const auto now = unix_timestamp_label();
    TRY(make_folders(platform_folder(root)).context("Cannot create Platform state directory"));

    // A manifest that exists but cannot be read ends the call with an error. Replacing it with a
    // new one would change both identities.
    auto manifest = TRY(
        is_file(path) ? read_state_file<Manifest>(path, "commercial installation manifest") : new_manifest(root, now));
    // This comes before the event, so that the event is noted against the running version.
    if (manifest.platform_version != PLATFORM_VERSION)
        adopt_running_version(manifest, manifest.platform_version, now);
    if (event)
        note_event(manifest, *event, now);

    TRY(replace_file(path, json::pretty(manifest)).context("Cannot write commercial installation manifest"));
    return manifest;
}

} // namespace

Result<Manifest> get_commercial_installation_manifest()
{
    return refresh_manifest(std::nullopt);
}

Result<Manifest> record_installation_event(std::string_view event)
{
    return refresh_manifest(event);
}

std::string current_executable_sha256()
{
    // A file that cannot be hashed gives "unavailable" instead of an error, so the manifest can
    // still be written.
    return sha256_file_hex(os::current_executable().value_or(Path())).value_or("unavailable");
}

} // namespace velmora
