#include "cloud/remembered_session.h"

#include "common/text.h"
#include "os/data_protection.h"
#include "storage/folders.h"
#include "storage/replace_file.h"

namespace velmora {
namespace {

constexpr std::string_view SEALED_FILE = "cloud-session.dpapi";
constexpr std::string_view LEGACY_FILE = "cloud-session.json";

using Status = RememberedCloudSessionStatus;

// The session, or the status that says why there is none.
std::expected<CloudAuthState, Status> open_sealed_session(const Path& path)
{
    const auto sealed = read_file(path);
    if (!sealed) {
        return std::unexpected(Status{
            .code = "DPAPI_SESSION_READ_FAILED",
            .message = "The remembered Windows session file cannot be read.",
            .file_present = true,
        });
    }
    const auto plain = os::unprotect_data(os::ProtectionScope::User, bytes_of(*sealed));
    if (!plain) {
        return std::unexpected(Status{
            .code = "DPAPI_DECRYPT_FAILED",
            .message = "Windows DPAPI could not decrypt the remembered session for this user.",
            .file_present = true,
        });
    }
    auto session = json::parse<CloudAuthState>(text_of(*plain));
    if (!session) {
        return std::unexpected(Status{
            .code = "DPAPI_SESSION_INVALID",
            .message = "The remembered session data is invalid.",
            .file_present = true,
            .dpapi_readable = true,
        });
    }
    return std::move(*session);
}

Status status_of(const CloudAuthState& session)
{
    return {
        .code = session.remember_me ? "DPAPI_SESSION_READY" : "REMEMBER_DISABLED",
        .message = session.remember_me ? "A protected remembered session is ready for online validation."
                                       : "The saved session does not permit Remember on this device.",
        .file_present = true,
        .dpapi_readable = true,
        .remember_enabled = session.remember_me,
        .session_id_present = !is_blank(session.session_id),
        .expires_at = session.session_expires_at,
    };
}

Result<std::string> sealed_text(const CloudAuthState& session)
{
    const auto sealed = os::protect_data(os::ProtectionScope::User, bytes_of(json::compact(session)));
    if (!sealed)
        return fail("Windows could not protect the Cloud session (error {}).", sealed.error().text);
    return std::string(text_of(*sealed));
}

Result<> write_sealed_session(const Path& folder, std::string_view sealed)
{
    return replace_file(folder / SEALED_FILE, sealed,
        {
            .access = os::Access::OwnerOnly,
            .write_context = "Cannot save protected Cloud session",
            .commit_context = "Cannot commit protected Cloud session",
        });
}

Result<CloudAuthState> migrate_legacy_session(const Path& path)
{
    const auto text = TRY(read_file(path));
    auto session = TRY(json::parse<CloudAuthState>(text));
    if (!session.remember_me) {
        best_effort(remove_if_present(path));
        return fail("the session was not to be remembered");
    }
    // The older file goes only once the session is sealed, so that a conversion that fails is tried again.
    TRY(write_sealed_session(path.parent_path(), TRY(sealed_text(session))));
    TRY(remove_if_present(path).context("Cannot remove legacy Cloud session"));
    return session;
}

template <typename Outcome>
std::optional<CloudAuthState> session_of(Outcome outcome)
{
    return outcome ? std::optional(std::move(*outcome)) : std::nullopt;
}

} // namespace

std::optional<CloudAuthState> load_saved_cloud_session()
{
    const auto folder = app_config_dir();
    if (!folder)
        return std::nullopt;
    if (path_exists(*folder / SEALED_FILE))
        return session_of(open_sealed_session(*folder / SEALED_FILE));
    return session_of(migrate_legacy_session(*folder / LEGACY_FILE));
}

Result<> save_cloud_session(const CloudAuthState& session)
{
    const auto folder = TRY(app_config_dir());
    const auto sealed = TRY(sealed_text(session));
    // Before the replacement: once the new session is on the disk, nothing may fail.
    TRY(remove_if_present(folder / LEGACY_FILE).context("Cannot remove legacy Cloud session"));
    return write_sealed_session(folder, sealed);
}

Result<> remove_saved_cloud_session()
{
    const auto folder = TRY(app_config_dir());
    // A save that a crash cut short leaves a sealed session beside the file. The file itself goes last, so that a
    // removal that fails leaves the session that was kept.
    auto files = leftover_siblings(folder / SEALED_FILE);
    files.insert(files.end(), {folder / LEGACY_FILE, folder / SEALED_FILE});
    for (const auto& file : files)
        TRY(remove_if_present(file).context("Cannot clear Cloud session"));
    return {};
}

RememberedCloudSessionStatus inspect_remembered_cloud_session()
{
    const auto folder = app_config_dir();
    if (!folder)
        return {.code = "DPAPI_PATH_UNAVAILABLE", .message = "The remembered-session path is unavailable."};
    if (!is_file(*folder / SEALED_FILE))
        return {.code = "DPAPI_SESSION_NOT_FOUND", .message = "No remembered Windows session was found."};
    const auto session = open_sealed_session(*folder / SEALED_FILE);
    return session ? status_of(*session) : session.error();
}

} // namespace velmora
