#include "cloud/session.h"

#include "cloud/conventions.h"
#include "cloud/manifest_cache.h"
#include "cloud/remembered_session.h"
#include "common/guarded.h"
#include "common/text.h"

#include <atomic>

namespace velmora {
namespace {

Guarded<std::optional<CloudAuthState>> CLOUD_AUTH_STATE;

// Held while memory and disk change together, never across a request. Reading the session in memory does without it.
std::mutex change_mutex;
std::atomic<uint64_t> current_term;

std::optional<CloudAuthState> session_in_memory()
{
    const auto slot = CLOUD_AUTH_STATE.lock();
    return slot ? *slot : std::nullopt;
}

// The session changes first: whoever then finds the new term finds the new session too.
void begin_term(std::optional<CloudAuthState> session)
{
    set_cloud_auth_state(std::move(session));
    ++current_term;
}

Result<> forget_session()
{
    begin_term(std::nullopt);
    return remove_saved_cloud_session();
}

} // namespace

std::optional<CloudAuthState> get_cloud_auth_state()
{
    if (auto session = session_in_memory())
        return session;

    const std::scoped_lock lock(change_mutex);
    // A sign-in may have been under way.
    if (auto session = session_in_memory())
        return session;
    auto session = load_saved_cloud_session();
    set_cloud_auth_state(session);
    return session;
}

void set_cloud_auth_state(std::optional<CloudAuthState> session)
{
    if (const auto slot = CLOUD_AUTH_STATE.lock())
        *slot = std::move(session);
}

Result<> begin_cloud_session(const CloudAuthState& session)
{
    const std::scoped_lock lock(change_mutex);
    // The disk first: a session that cannot be kept as the customer asked does not begin, and the one before stays.
    TRY(session.remember_me ? save_cloud_session(session) : remove_saved_cloud_session());
    // The cache names no owner: it may list the products of the customer before.
    auto cache_removed = remove_cloud_manifest_cache();
    begin_term(session);
    return cache_removed;
}

Result<bool> clear_cloud_auth_state()
{
    const std::scoped_lock lock(change_mutex);
    TRY(forget_session());
    return true;
}

Result<CloudAuthState> authenticated_session(std::string_view when_signed_out)
{
    auto session = get_cloud_auth_state();
    if (!session)
        return fail("{}", when_signed_out);
    if (!session->authenticated || is_blank(session->access_token))
        return fail("The Cloud session is not authenticated.");
    return std::move(*session);
}

HttpHeaders session_headers(const CloudAuthState& session)
{
    const std::string token(trim(session.access_token));
    // Some web servers drop the Authorization header before the cloud sees it, hence the copies.
    return bearer_header(token)
        + HttpHeaders{
            {"X-QZ-Authorization", "Bearer " + token},
            {"X-Authorization", "Bearer " + token},
            {"X-QZ-Session-ID", std::string(trim(session.session_id))},
        }
        + device_header()
        + HttpHeaders{
            {"X-QZ-Desktop-Session", token},
            {"X-QZ-Customer-ID", std::to_string(session.customer_id)},
            {"X-QZ-User-ID", std::to_string(session.user_id)},
        };
}

SessionTerm::SessionTerm()
    : number_(current_term)
{
}

Result<bool> SessionTerm::apply(const std::function<Result<>()>& change) const
{
    const std::scoped_lock lock(change_mutex);
    if (number_ != current_term)
        return false;
    TRY(change());
    return true;
}

Result<bool> SessionTerm::refresh(const CloudAuthState& session) const
{
    return apply([&] {
        set_cloud_auth_state(session);
        return session.remember_me ? save_cloud_session(session) : Result<>();
    });
}

Result<bool> SessionTerm::end() const
{
    return apply(forget_session);
}

} // namespace velmora
