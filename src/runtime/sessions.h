#pragma once

#include "common/file.h"
#include "records/runtime.h"

#include <functional>

// One session for each running product, found by any spelling of its id. Any thread may call.
//
// Each is mirrored in Registry/runtime-session-<product key>.json for whoever looks from outside. The file is never
// read back, so a failure to write it is ignored.
namespace velmora {

std::string new_runtime_session_id();

void add_runtime_session(const RuntimeSession& session);
std::optional<RuntimeSession> find_runtime_session(std::string_view product_id);
Result<std::vector<RuntimeSession>> active_runtime_sessions();

// Answer the session as it is after the change, or as it was when it went; nothing when there is none.
Result<std::optional<RuntimeSession>> change_runtime_session(
    std::string_view product_id, const std::function<void(RuntimeSession&)>& change);
std::optional<RuntimeSession> remove_runtime_session(std::string_view product_id);

// Where the product's session is mirrored.
Path runtime_session_file(std::string_view product_id);
// The session files that are there now, whoever wrote them.
std::vector<Path> runtime_session_files();
// The product key that names one of them.
std::string product_key_of_session_file(const Path& file);

// One line in Logs/runtime-session-audit.jsonl.
void audit_runtime_session(std::string_view event, const RuntimeSession& session);

} // namespace velmora
