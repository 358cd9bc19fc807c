/*
 * Turns a verified download into a running installer. The record is loaded, the staged file is
 * checked again and copied, and then the plan, the script and the record's new state are written
 * before the script is started as the last step that can fail. Until then two guards act on an
 * early return: one takes back the plan and the state, the other discards the private copies. The
 * script works with those copies, while the record, the plan and the reply name the workspace's
 * files.
 */
#include "update/handoff.h"

#include "common/clock.h"
#include "common/package_path.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "crypto/sha256.h"
#include "os/files.h"
#include "os/folders.h"
#include "os/mapped_file.h"
#include "os/process.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/replace_file.h"
#include "update/authority.h"
#include "update/handoff_script.h"
#include "update/paths.h"
#include "update/plan.h"
#include "update/private_copies.h"
#include "update/signature.h"
#include "update/version_order.h"

namespace velmora {
namespace {

using Record = UpdateAuthority::Record;

constexpr std::string_view NOT_STAGED = "The staged installer is not a file in the Platform update staging folder.";
constexpr std::string_view CANNOT_LAUNCH = "Cannot launch the Platform update handoff process";

// Only the download's own file is taken: in the staging folder, under the name that the download gave it, never through
// a link.
Result<Path> staged_installer(const Record& record)
{
    // The state alone does not count: a record that says ready but lacks either flag is refused.
    if (record.state != STATE_READY || !record.sha256_verified || !record.signature_verified)
        return fail("The Platform update must be downloaded and fully verified before installation.");
    // Asked again at this point, since the Platform may have been updated by other means after the
    // download.
    if (!is_newer_than_running_platform(record.latest_version))
        return fail("The staged installer is not newer than the running Platform.");
    const auto name = validate_package_filename(record.installer_filename);
    // A name that fails validation becomes an empty string here, and the test of name below
    // refuses it before the path is used.
    auto installer = platform_update_staging_path() / name.value_or("");
    // The recorded path must equal the one rebuilt from folder and name, so a record that points
    // into another folder is refused even if its file name is valid.
    if (!name || Path(trim(record.staged_path)) != installer)
        return fail(NOT_STAGED);
    if (!is_file(installer))
        return fail("The verified Platform installer is no longer available.");
    return installer;
}

// The content is what will run, so it is judged, hashed and verified as one open file: nothing can be put in its place
// between the checks.
Result<os::MappedFile> verify_again(const Path& installer, const Record& record)
{
    // First close the folder, which may have been opened since the download.
    TRY(os::take_private_folder(platform_update_staging_path())
            .context("Cannot create Platform update staging directory"));
    // Looked at only now that the folder is closed, since an earlier answer could be out of date.
    if (!is_real_file(installer))
        return fail(NOT_STAGED);
    // From here on these mapped bytes are what counts. The digest, the signature and the private
    // copy all read them, and the path is not opened again.
    auto content = TRY(os::MappedFile::open(installer).context("Cannot read the verified Platform installer"));
    // Only its owner may be able to change it, or it could change after the checks.
    if (!content.only_owner_can_change())
        return fail(NOT_STAGED);
    // Only the record's side is lowered, so a digest recorded in capitals still matches the lower
    // case that sha256_hex gives.
    if (sha256_hex(content.bytes()) != ascii_lower(record.installer_sha256))
        return fail("The staged installer changed after download. SHA-256 verification failed.");
    // The digest comes from the record, so it shows only that the file is the recorded one. The
    // signature is what ties the content to a signing key.
    TRY(verify_platform_update_signature(content.bytes(), record.signature, record.signing_key_id));
    return content;
}

// Makes the snapshot that the plan and the reply name. Its folder is called after the running
// version, so a second attempt from the same version writes to the same path. The script gets a
// separate copy.
Result<Path> take_snapshot(const Path& executable)
{
    TRY(os::take_private_folder(platform_rollback_path()).context("Cannot create the rollback snapshot directory"));
    auto snapshot = platform_rollback_path() / executable.filename();
    TRY(copy_over(executable, snapshot).context("Cannot snapshot the current Platform executable"));
    return snapshot;
}

// The record and the reply name the workspace's files; the script uses the private copies of them.
struct Handoff {
    HandoffValues script;
    Path workspace_installer;
    Path workspace_snapshot;
};

// Does the checking and copying before the plan is written or the record changed, so a refusal
// here leaves both as they were. choose_place has to come before the first write, which puts its
// file into the chosen folder.
Result<Handoff> prepare_handoff(const Record& record, PrivateCopies& copies)
{
    const auto workspace_installer = TRY(staged_installer(record));
    const auto content = TRY(verify_again(workspace_installer, record));
    TRY(copies.choose_place());
    // Written from the verified bytes rather than copied by path, so the script gets what was
    // checked even if the path leads to something else by now.
    const auto private_installer = TRY(copies.write("installer", workspace_installer.filename(), content.bytes())
            .context("Cannot keep a private copy of the verified Platform installer"));

    const auto executable = TRY(os::current_executable().context("Cannot resolve the running Platform executable"));
    const auto workspace_snapshot = TRY(take_snapshot(executable));
    // Read from the executable itself, not from the workspace snapshot, so a change to that
    // snapshot cannot reach the copy that the script restores.
    const auto running =
        TRY(os::MappedFile::open(executable).context("Cannot snapshot the current Platform executable"));
    const auto private_snapshot = TRY(copies.write("rollback", executable.filename(), running.bytes())
            .context("Cannot snapshot the current Platform executable"));
    return Handoff{
        .script =
            {
                .process_id = os::current_process_id(),
                .installer = private_installer,
                .current_executable = executable,
                .snapshot = private_snapshot,
                .report = platform_install_report_path(),
                .target_version = record.latest_version,
                // What verify_again has just compared the content with.
                .installer_sha256 = ascii_lower(record.installer_sha256),
            },
        .workspace_installer = workspace_installer,
        .workspace_snapshot = workspace_snapshot,
    };
}

// Schema version 2 and the state "installer_handoff" set this plan apart from the version 1 plan
// of prepare_platform_update. write_pending_plan adds the running version and the time.
Result<> write_handoff_plan(const Handoff& handoff, const Record& record)
{
    const json::Object plan = {
        {"schemaVersion", 2},
        {"state", "installer_handoff"},
        {"targetVersion", handoff.script.target_version},
        {"installerPath", path_text(handoff.workspace_installer)},
        {"installerSha256", handoff.script.installer_sha256},
        {"signingKeyId", record.signing_key_id},
        {"currentExecutable", path_text(handoff.script.current_executable)},
        {"rollbackSnapshotPath", path_text(handoff.workspace_snapshot)},
        {"preserveDirectories", json::Array{"Products", "Registry", "Backups", "Logs", "ProtectedRuntime"}},
    };
    return write_pending_plan(plan).context("Cannot write the pending update plan");
}

struct WrittenScript {
    Path path;
    std::string text;
};

Result<WrittenScript> write_script(const HandoffValues& handoff)
{
    auto script = make_handoff_script(os::script_language(), handoff);
    auto path = platform_update_folder() / script.file_name;
    // Only the owner gets access, because this text is about to be run.
    TRY(replace_file(path, script.text, {.access = os::Access::OwnerOnly})
            .context("Cannot create the verified installer handoff script"));
    return WrittenScript{std::move(path), std::move(script.text)};
}

Result<> hand_off(const Handoff& handoff, UpdateAuthority& authority)
{
    // A failure here returns before the guard below exists, so the record stays untouched.
    TRY(write_handoff_plan(handoff, *authority));
    // Or the next start would blame an installer that never ran.
    ScopeExit withdraw([&] {
        // Both steps are best effort, since the error that led here is the one to report.
        best_effort(remove_pending_plan());
        authority->state = STATE_READY;
        best_effort(authority.save());
    });
    const auto script = TRY(write_script(handoff.script));

    authority->state = STATE_INSTALLING;
    authority->checked_at = unix_timestamp_label();
    authority->last_error.clear();
    // Saved before the start, because a save that failed afterwards could no longer stop the
    // script.
    TRY(authority.save().context("Cannot save Platform installer handoff state"));
    // Until the installer has run and its outcome is reported, no start may judge the plan.
    const auto plan_hold = TRY(share_pending_plan_hold().context(CANNOT_LAUNCH));
    TRY(os::start_script(script.path, script.text, plan_hold).context(CANNOT_LAUNCH));
    // The script is running now, and the next start needs the plan to judge how it ended.
    withdraw.dismiss();
    return {};
}

} // namespace

Result<PlatformUpdateHandoffResult> install_platform_update(host::App& app)
{
    auto authority = TRY(load_platform_update_authority());
    // Unless the script starts, they would only take room.
    PrivateCopies copies;
    const auto handoff = TRY(prepare_handoff(*authority, copies));
    TRY(hand_off(handoff, authority));
    // The script uses the copies after this process has ended, so the destructor must leave them
    // in place.
    copies.keep();
    best_effort(append_installation_log(programdata_root(),
        fmt::format(
            "M4.3 verified Platform installer handoff started for version {}.", handoff.script.target_version)));

    // The script waits for this process to end before it runs the installer.
    app.exit(0);
    return PlatformUpdateHandoffResult{
        .launched = true,
        .target_version = handoff.script.target_version,
        .installer_path = path_text(handoff.workspace_installer),
        .rollback_snapshot_path = path_text(handoff.workspace_snapshot),
        .report_path = path_text(handoff.script.report),
    };
}

} // namespace velmora
