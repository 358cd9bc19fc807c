#include "runtime/sessions.h"

#include "common/clock.h"
#include "common/guarded.h"
#include "common/product_id.h"
#include "common/text.h"
#include "crypto/random.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/replace_file.h"

#include <map>

namespace velmora {
namespace {

constexpr std::string_view SESSION_FILE_PREFIX = "runtime-session-";

// By product key. A session's file changes under the same lock, so that it never outlives the session.
Guarded<std::map<std::string, RuntimeSession>> RUNTIME_SESSION_REGISTRY;

Error registry_unavailable()
{
    return fail("Runtime session registry is unavailable.");
}

Path session_folder()
{
    return programdata_root() / "Registry";
}

Result<> write_runtime_session_record(const RuntimeSession& session)
{
    TRY(make_folders(session_folder()));
    return replace_file(runtime_session_file(session.product_id), json::pretty(session));
}

} // namespace

std::string new_runtime_session_id()
{
    auto uuid = ascii_upper(random_uuid());
    for (const size_t hyphen : {8U, 13U, 18U, 23U})
        uuid.insert(hyphen, "-");
    return "QZ-RUNTIME-" + uuid;
}

void add_runtime_session(const RuntimeSession& session)
{
    if (const auto sessions = RUNTIME_SESSION_REGISTRY.lock()) {
        sessions->insert_or_assign(product_key(session.product_id), session);
        best_effort(write_runtime_session_record(session));
    }
}

std::optional<RuntimeSession> find_runtime_session(std::string_view product_id)
{
    const auto key = product_key(product_id);
    const auto sessions = RUNTIME_SESSION_REGISTRY.lock();
    if (!sessions || !sessions->contains(key))
        return std::nullopt;
    return sessions->at(key);
}

Result<std::vector<RuntimeSession>> active_runtime_sessions()
{
    const auto sessions = RUNTIME_SESSION_REGISTRY.lock();
    if (!sessions)
        return registry_unavailable();

    std::vector<RuntimeSession> copies;
    for (const auto& [key, session] : *sessions)
        copies.push_back(session);
    return copies;
}

Result<std::optional<RuntimeSession>> change_runtime_session(
    std::string_view product_id, const std::function<void(RuntimeSession&)>& change)
{
    const auto sessions = RUNTIME_SESSION_REGISTRY.lock();
    if (!sessions)
        return registry_unavailable();

    const auto found = sessions->find(product_key(product_id));
    if (found == sessions->end())
        return std::nullopt;
    change(found->second);
    best_effort(write_runtime_session_record(found->second));
    return found->second;
}

std::optional<RuntimeSession> remove_runtime_session(std::string_view product_id)
{
    const auto sessions = RUNTIME_SESSION_REGISTRY.lock();
    best_effort(remove_if_present(runtime_session_file(product_id)));
    if (!sessions)
        return std::nullopt;
    const auto removed = sessions->extract(product_key(product_id));
    return removed ? std::optional(removed.mapped()) : std::nullopt;
}

Path runtime_session_file(std::string_view product_id)
{
    return session_folder() / fmt::format("{}{}.json", SESSION_FILE_PREFIX, product_key(product_id));
}

std::vector<Path> runtime_session_files()
{
    auto files = list_folder(session_folder()).value_or(std::vector<Path>());
    std::erase_if(files, [](const Path& file) {
        return !file.filename().string().starts_with(SESSION_FILE_PREFIX) || file.extension() != ".json";
    });
    return files;
}

std::string product_key_of_session_file(const Path& file)
{
    return file.stem().string().substr(SESSION_FILE_PREFIX.size());
}

void audit_runtime_session(std::string_view event, const RuntimeSession& session)
{
    auto line = json::to_value(session).members();
    line["event"] = event;
    line["timestamp"] = unix_timestamp_label();
    best_effort(append_log_line(programdata_root(), {.file = "runtime-session-audit.jsonl"}, json::compact(line)));
}

} // namespace velmora
