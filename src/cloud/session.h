#pragma once

#include "cloud/http_client.h"
#include "records/session.h"

#include <functional>

// Who is signed in. Any thread may call.
namespace velmora {

// The session in memory, else the remembered one. Never asks the cloud.
std::optional<CloudAuthState> get_cloud_auth_state();

// Changes the session in memory only.
void set_cloud_auth_state(std::optional<CloudAuthState> session);

// Signs in on this computer. After a failure on the disk the session before stays, in memory and on the disk.
Result<> begin_cloud_session(const CloudAuthState& session);
// Signs out on this computer. After a failure on the disk, the session is gone from memory all the same.
Result<bool> clear_cloud_auth_state();

// The session, if requests can be made with it. Callers word the refusal for "nobody is signed in" themselves.
Result<CloudAuthState> authenticated_session(std::string_view when_signed_out);

// How the product service is told whose request it is.
HttpHeaders session_headers(const CloudAuthState& session);

// The time between one sign-in or sign-out and the next. A request takes it before it reads the session, so that its
// answer is never applied to the session of whoever came after.
class SessionTerm {
public:
    SessionTerm();

    // Each does nothing, and answers false, when the term is over.
    Result<bool> apply(const std::function<Result<>()>& change) const; // The change must not use the session.
    Result<bool> refresh(const CloudAuthState& session) const;
    Result<bool> end() const;

private:
    uint64_t number_;
};

} // namespace velmora
