#include "cloud/account.h"

#include "cloud/conventions.h"
#include "cloud/session.h"
#include "common/text.h"
#include "os/device_id.h"
#include "packages/delivery_identity.h"

#include <cstdlib>

namespace velmora {
namespace {

std::string computer_name()
{
    // Not os::environment_variable: a name that is set and empty is sent as it is.
    const char* const name = std::getenv("COMPUTERNAME");
    return name && is_utf8(name) ? name : "Windows Desktop";
}

json::Object sign_in_body(
    std::string_view login, std::string_view password, const std::string& device_name, const std::string& public_key)
{
    auto body = client_body();
    body["username_or_email"] = login;
    body["password"] = password;
    body["delivery_identity"] = delivery_identity_member(public_key);
    body["device"] = json::Object{
        {"architecture", "x86_64"},
        {"computer_name", computer_name()},
        {"desktop_version", PLATFORM_VERSION},
        {"device_id", os::local_device_id()},
        {"device_name", device_name},
        {"platform", "Windows"},
    };
    return body;
}

HttpHeaders account_headers(const CloudAuthState& session)
{
    return accept_json() + bearer_header(session.access_token) + device_header() + client_headers();
}

// The first string under one of the keys, in the data or else in its session. A blank one ends the search too.
std::optional<std::string_view> credential(const json::Value& data, std::initializer_list<std::string_view> keys)
{
    for (const auto* holder : {&data, &data["session"]}) {
        for (const auto key : keys) {
            if (const auto text = (*holder)[key].as_string())
                return is_blank(*text) ? std::nullopt : std::optional(trim(*text));
        }
    }
    return std::nullopt;
}

// Takes over what the cloud says of a session, and keeps what it does not mention.
void take_over(CloudAuthState& session, const json::Value& data)
{
    const auto& account = data["account"];
    const std::pair<std::string&, std::optional<std::string_view>> members[] = {
        {session.customer_name, account["name"].as_string()},
        {session.customer_email, account["email"].as_string()},
        {session.username, account["username"].as_string()},
        {session.session_expires_at, data["expires_at"].as_string()},
        {session.access_token, credential(data, {"desktop_session_token", "session_token", "access_token", "token"})},
        {session.session_id, credential(data, {"session_id", "sessionId"})},
    };
    for (const auto& [member, text] : members) {
        if (text)
            member = *text;
    }
}

Result<CloudAuthState> new_session(const json::Value& data, const std::string& device_name, bool remember_me)
{
    CloudAuthState session{
        .authenticated = true,
        .user_id = data["account"]["user_id"].as_u64().value_or(0),
        .customer_id = data["account"]["customer_id"].as_u64().value_or(0),
        .product = "Cloud entitlements",
        .expires = std::optional<std::string>(data["expires_at"].as_string()),
        .device_name = device_name,
        .remember_me = remember_me,
    };
    take_over(session, data);
    if (session.access_token.empty())
        return fail("The server accepted the account but did not return a Desktop session token.");
    return session;
}

// The cloud's verdict. A refusal is ready for the page; an acceptance still holds the token in its body.
CloudApiResponse judge(const Url& url, const CloudReply& reply, std::string_view refusal)
{
    CloudApiResponse response{
        .http_status = reply.head.status,
        .latency_ms = reply.latency_ms,
        .endpoint = url.text(),
        .body = reply.body(),
    };
    response.ok = reply.head.is_success() && response.body["success"].as_bool() == true;
    if (!response.ok)
        response.error = cloud_server_message(response.body, refusal);
    return response;
}

// Tells the page of the session, or that there is none, without the token.
CloudApiResponse reporting(std::optional<CloudAuthState> session, CloudApiResponse response)
{
    if (session)
        session->access_token.clear();
    response.ok = session.has_value();
    response.body = json::Object{{"success", response.ok}};
    response.error = session ? std::nullopt : std::optional("No saved Cloud session.");
    response.state = std::move(session);
    return response;
}

} // namespace

Result<CloudApiResponse> cloud_authenticate(std::string_view url, std::string_view username_or_email,
    std::string_view password, std::string_view device_name, bool remember_me)
{
    const auto endpoint = TRY(validate_cloud_url(url));
    if (is_blank(username_or_email))
        return fail("Enter your Joomla username or email address.");
    if (password.empty())
        return fail("Enter your Joomla account password.");
    const auto public_key = TRY(get_device_delivery_identity_status()).public_key_hex;
    const auto device = is_blank(device_name) ? computer_name() : std::string(trim(device_name));

    const HttpRequest request{endpoint, accept_json() + client_headers() + delivery_key_headers(public_key),
        json::compact(sign_in_body(trim(username_or_email), password, device, public_key))};
    const auto reply = TRY(cloud_exchange(
        API_CLIENT, request, {.send = "Cloud sign-in request failed", .read = "Cannot read Cloud sign-in response"}));
    auto response = judge(endpoint, reply, "The sign-in details are not valid.");
    if (!response.ok)
        return response;

    const auto session = TRY(new_session(response.body["data"], device, remember_me));
    TRY(begin_cloud_session(session));
    return reporting(session, std::move(response));
}

Result<CloudApiResponse> validate_cloud_auth_state(std::string_view url)
{
    const auto endpoint = TRY(validate_cloud_url(url));
    const SessionTerm term;
    auto session = get_cloud_auth_state();
    if (!session)
        return reporting(std::nullopt, {.endpoint = endpoint.text()});
    const auto public_key = TRY(get_device_delivery_identity_status()).public_key_hex;

    const HttpRequest request{endpoint, account_headers(*session) + delivery_key_headers(public_key),
        json::compact(session_body(public_key))};
    const auto reply = TRY(cloud_exchange(API_CLIENT, request,
        {.send = "Cloud session validation failed", .read = "Cannot read Cloud session response"}));
    auto response = judge(endpoint, reply, "The saved session is invalid or has expired.");

    if (response.ok) {
        take_over(*session, response.body["data"]);
        session->expires = session->session_expires_at;
        if (TRY(term.refresh(*session)))
            return reporting(session, std::move(response));
    } else if (TRY(term.end())) {
        return response;
    }
    // The verdict is on a session that is over. The page adopts what it is told, so it is told of the present one.
    return reporting(get_cloud_auth_state(), std::move(response));
}

Result<bool> cloud_logout(std::string_view url)
{
    const auto endpoint = TRY(validate_cloud_url(url));
    const auto session = get_cloud_auth_state();
    if (!session)
        return clear_cloud_auth_state();
    auto client = TRY(HttpClient::create(API_CLIENT));
    // Forgotten before the cloud is told, as the program may end before it answers; and again once it has, undoing a
    // sign-in that finished meanwhile, since the page counts this sign-out as the later.
    best_effort(clear_cloud_auth_state());
    best_effort(client.send({endpoint, account_headers(*session), json::compact(device_body())}));
    return clear_cloud_auth_state();
}

} // namespace velmora
