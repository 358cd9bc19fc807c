/*
 * Turns a snapshot of this computer into the rows of a diagnosis. ROWS pairs each id and label
 * with a function that returns an Outcome, and check_protected_pipeline runs them in the order of
 * the table. Some functions judge by the snapshot alone, while others look at the disk at that
 * moment, so a row can reflect a change made after the snapshot was taken. A missing thing is an
 * answer here and not an error: it becomes a WARNING or FAIL row with a reason and an action, and
 * the remaining rows still run.
 */
#include "diagnostics/pipeline_checks.h"

#include "common/text.h"
#include "diagnostics/checks.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"
#include "shortcuts/shortcut_authority.h"
#include "workspace/paths.h"

#include <array>

namespace velmora {
namespace {

using Snapshot = DiagnosticSnapshot;

// What one check has found. Since the action has a default, a passing check can name just its
// status, detail and reason. The order of the members matters, because the checks fill them by
// position.
struct Outcome {
    const char* status;
    std::string detail;
    std::string reason;
    const char* action = NO_ACTION_REQUIRED;
};

// The snapshot's ready flag alone decides. The list of missing folders only supplies the number in
// the text, so two missing folders read "2 required path(s) are missing."
Outcome platform_structure(const Snapshot& snapshot)
{
    if (snapshot.workspace.ready)
        return {
            CHECK_PASS, "All required Platform folders are ready.", "Required Platform storage paths are available."};
    return {CHECK_FAIL, fmt::format("{} required path(s) are missing.", snapshot.workspace.missing_directories.size()),
        "One or more required Platform storage paths are missing.",
        "Run Verify Platform, then Repair Platform if the missing paths are not restored."};
}

// An absent manifest has to be ruled out first, as the detail reads its members. The length of the
// history is reported but not judged, so an empty one passes too.
Outcome commercial_installation(const Snapshot& snapshot)
{
    const auto& manifest = snapshot.installation;
    if (!manifest) {
        return {CHECK_FAIL, "The commercial installation manifest is unavailable.",
            "The authoritative installation.json file is missing or invalid.",
            "Run Verify Platform to recreate the commercial installation authority."};
    }
    const auto detail = fmt::format("Install ID {} · {} · {} history event(s).", manifest->install_id,
        manifest->installation_channel, manifest->history.size());
    return {CHECK_PASS, detail, "A stable installation identity and history are available."};
}

// A session that is there but not authenticated counts as none. The same lack weighs differently
// by audience: the administrator may work offline and gets a WARNING, while a client gets a FAIL,
// which makes the whole diagnosis "FAILED".
Outcome cloud_session(const Snapshot& snapshot)
{
    if (snapshot.cloud_session && snapshot.cloud_session->authenticated) {
        return {CHECK_PASS, "An authenticated Cloud session is active. Secrets are excluded.",
            "The Desktop Platform has an active authenticated Cloud session."};
    }
    if (snapshot.for_administrator()) {
        return {CHECK_WARNING,
            "No authenticated Cloud session is active. Administrator offline diagnostics remain available.",
            "The Administrator diagnosis was run in offline mode. Local Platform, registry, installation, integrity, "
            "runtime and audit checks remain valid; Cloud-only state cannot be confirmed.",
            "Sign in only when Cloud-dependent checks are required. The sanitized offline ZIP can still be exported "
            "and attached to Support."};
    }
    return {CHECK_FAIL, "No authenticated Cloud session is active.",
        "The diagnosis was run without an active authenticated Cloud session.",
        "Sign in to Velmora Cloud and run the diagnosis again."};
}

// Names the vault's format and whether the public record exists, but nothing of the keys. Any
// format other than None and Sealed is described as awaiting migration, so a new one would need
// its own label here.
std::string describe(const KeyVaultFiles& vault)
{
    using enum KeyVaultFiles::Format;
    if (vault.format == None)
        return "No valid Device Delivery Identity vault record is present yet.";
    const auto* label = vault.format == Sealed ? "QZKV2 / Windows DPAPI" : "QZKV1 / pending automatic migration";
    return fmt::format("{}; public identity record present: {}.", label, vault.has_public_record);
}

// Passes only with both a vault record and its public record. A sealed vault without the latter
// gets a WARNING whose detail ends in "present: false". This check has no FAIL, because the
// identity is still to be provisioned at sign-in or before the first protected download.
Outcome delivery_identity(const Snapshot& snapshot)
{
    const auto& vault = snapshot.key_vault;
    if (vault.format != KeyVaultFiles::Format::None && vault.has_public_record) {
        return {CHECK_PASS, describe(vault),
            "A device-unique X25519 identity is available; private key material remains inside the protected local "
            "vault."};
    }
    return {CHECK_WARNING, describe(vault),
        "Identity provisioning occurs automatically at Sign In or before the first protected download request.",
        "Sign in once on this Windows computer, then export Diagnostics again."};
}

// Products that aren't protected are left out of both counts. Only the number of records decides:
// three protected records of which none is installed give "3 protected record(s); 0 installed."
// and still pass.
Outcome package_registry(const Snapshot& snapshot)
{
    const auto records = std::ranges::count_if(snapshot.products, is_protected_product);
    const auto installed = std::ranges::count_if(
        snapshot.products, [](const auto& record) { return record.installed && is_protected_product(record); });
    const auto detail = fmt::format("{} protected record(s); {} installed.", records, installed);
    if (records > 0)
        return {CHECK_PASS, detail, "Protected product records are present in the local registry."};
    return {CHECK_FAIL, detail, "No protected product record was found in the local registry.",
        "Refresh Products and download/install the entitled protected product."};
}

// Joins the recorded errors with blanks, so "A" and "B" become "A B". Entries that aren't strings
// are skipped. If nothing readable is left, a general sentence stands in, so that the row never
// lacks a reason.
std::string why_not_accepted(const json::Value& integrity)
{
    std::vector<std::string_view> errors;
    for (const auto& error : integrity["errors"].elements()) {
        if (const auto text = error.as_string())
            errors.push_back(*text);
    }
    const auto joined = join(errors, " ");
    return is_blank(joined) ? "The latest integrity snapshot is not accepted." : joined;
}

// Without an accepted result the row fails either way. Whether the integrity file exists only
// chooses the words: a file means that a verification was recorded and its errors can be told, no
// file means that none has been recorded yet.
Outcome installed_integrity(const Snapshot& snapshot)
{
    if (snapshot.installed_integrity["accepted"] == true) {
        return {CHECK_PASS, "Latest installed-runtime integrity result is accepted.",
            "The installed protected package passed the latest recorded integrity verification."};
    }
    const auto* action =
        "Use Verify Installation. If verification still fails, use Repair Installation or reinstall the product.";
    // The file is looked for now, while the result above was read when the snapshot was taken.
    if (is_file(snapshot.logs / INSTALLED_INTEGRITY_FILE)) {
        return {CHECK_FAIL, "Latest installed-runtime integrity result requires attention.",
            why_not_accepted(snapshot.installed_integrity), action};
    }
    return {CHECK_FAIL, "No installed-runtime integrity snapshot is available yet.",
        "The integrity verifier has not produced a snapshot for the installed product yet.", action};
}

// Asks the disk and not the snapshot. Only the root folder is required, whatever it holds.
Outcome runtime_cache(const Snapshot&)
{
    if (is_folder(protected_runtime_root())) {
        return {CHECK_PASS,
            "ProtectedRuntime root is available; managed RuntimeCache folders are permitted and audited.",
            "The protected runtime root is available."};
    }
    const auto* missing = "The protected runtime root does not exist.";
    return {CHECK_FAIL, missing, missing, "Repair the Platform installation before launching protected products."};
}

// Passes with any number of sessions, zero included; the count is there for information.
Outcome runtime_sessions(const Snapshot& snapshot)
{
    return {CHECK_PASS, fmt::format("{} active runtime session(s).", snapshot.runtime_sessions.size()),
        "The in-memory runtime session registry is accessible."};
}

// Like the sessions, the count of launches is reported without being judged.
Outcome launch_coordinator(const Snapshot& snapshot)
{
    return {CHECK_PASS, fmt::format("{} launch operation(s) currently coordinated.", snapshot.launch_operations),
        "The duplicate-launch coordinator is accessible."};
}

// The detail is the full path in both cases. For a client it is masked later, when the document
// for the ZIP is built.
Outcome audit_logs(const Snapshot& snapshot)
{
    if (is_folder(snapshot.logs))
        return {CHECK_PASS, path_text(snapshot.logs), "The protected pipeline log directory is available."};
    return {CHECK_FAIL, path_text(snapshot.logs), "The protected pipeline log directory is missing.",
        "Run Verify Platform and Repair Platform to restore the diagnostics log directory."};
}

// Asks once for each text: whoever reads the shortcut authority log knows a diagnosis by its three refusals.
Outcome shortcut_authority(const Snapshot&)
{
    const auto choose = [](const char* accepted, const char* refused) {
        return resolve_production_platform_executable() ? accepted : refused;
    };
    // Braced values are worked out from left to right, so the status is asked for first, then the
    // detail and then the action. A refusal is a WARNING and so can't fail the diagnosis by
    // itself.
    return {choose(CHECK_PASS, CHECK_WARNING),
        choose("The active executable is an installed production Platform target.",
            "Shortcut creation is disabled because this is not the installed production Platform."),
        "M4.5.6 validates Target, Arguments and Working Directory before reporting a shortcut as ready.",
        choose(NO_ACTION_REQUIRED,
            "Install and run Velmora Platform from Program Files before creating or repairing customer shortcuts.")};
}

// Tells only whether the file exists; its contents aren't read, so a damaged registry passes here.
Outcome platform_registry_file(const Snapshot& snapshot)
{
    const auto file = preparation_record_path(snapshot.root);
    if (is_file(file))
        return {CHECK_PASS, path_text(file), "The Platform registry file is available."};
    return {CHECK_FAIL, path_text(file), "The Platform registry file is missing.",
        "Run Repair Platform to recreate the Platform registry."};
}

// The path itself may be unavailable, which counts the same as a missing file. It has to be tested
// before it is used.
Outcome product_registry_file(const Snapshot&)
{
    const auto* detail = "Administrator report includes sanitized registry and lifecycle snapshots.";
    if (const auto file = product_registry_path(); file && is_file(*file))
        return {CHECK_PASS, detail, "The product package registry file is available."};
    return {CHECK_FAIL, detail,
        "The product package registry file was not found in the current application configuration directory.",
        "Refresh Products. If the registry is not recreated, run Repair Platform."};
}

// Passes unconditionally, and is the one passing row that still names an action: a reader of the
// rows can't take PASS to mean that there is nothing to do.
Outcome support_contract(const Snapshot&)
{
    return {CHECK_PASS,
        "The exported ZIP is ready for manual attachment to a Support request. Automatic upload is not enabled.",
        "The report is sanitized and can be attached manually to Support.",
        "Attach the generated ZIP to the Support request when technical assistance is required."};
}

// One line of the table below. A check is a plain function pointer, which lets the table be a
// compile-time constant, so a check can carry no state of its own and has to take everything from
// the snapshot or the system.
struct Row {
    const char* id;
    const char* label;
    Outcome (*check)(const Snapshot&);
    // Rows are for everyone unless they say otherwise. The comparison in check_protected_pipeline
    // relies on Client being declared before Administrator in Audience.
    Audience least_audience = Audience::Client;
};

// The Logs folder is looked at before the shortcut authority, whose refusal would create it.
constexpr auto ROWS = std::to_array<Row>({
    {"platform-structure", "Platform data structure", platform_structure},
    {"commercial-installation", "Commercial installation authority", commercial_installation},
    {"cloud-session", "Cloud authentication session", cloud_session},
    {"device-delivery-identity", "Customer Device Delivery Identity", delivery_identity},
    {"package-registry", "Protected product registry", package_registry},
    {"installed-integrity", "Installed runtime integrity", installed_integrity},
    {"runtime-cache", "Runtime cache lifecycle", runtime_cache},
    {"runtime-sessions", "Runtime session registry", runtime_sessions},
    {"launch-coordinator", "Duplicate launch coordinator", launch_coordinator},
    {"audit-logs", "Protected pipeline audit logs", audit_logs},
    {"shortcut-authority", "Production shortcut target authority", shortcut_authority},
    {"registry-json", "Platform registry JSON", platform_registry_file, Audience::Administrator},
    {"product-registry-json", "Product package registry", product_registry_file, Audience::Administrator},
    {"support-contract", "Support attachment contract", support_contract, Audience::Administrator},
});

} // namespace

std::vector<DiagnosticCheck> check_protected_pipeline(const DiagnosticSnapshot& snapshot)
{
    std::vector<DiagnosticCheck> checks;
    for (const auto& row : ROWS) {
        // A row that is above the audience is skipped before its check runs, so it has no side
        // effects and enters none of the report's counts.
        if (snapshot.audience < row.least_audience)
            continue;
        // The names are bound by position and handed on by position. Detail and reason are both
        // strings, so swapping them in Outcome or in DiagnosticCheck would still compile and would
        // silently exchange the two texts.
        const auto [status, detail, reason, action] = row.check(snapshot);
        checks.push_back({row.id, row.label, status, detail, reason, action});
    }
    return checks;
}

} // namespace velmora
