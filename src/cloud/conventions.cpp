/*
 * Supplies what cloud requests have in common: headers, JSON bodies, the exchange itself and the
 * wording of refusals. Header functions return short lists that callers join with +, while the
 * bodies build on each other, from client to device to session. An exchange fails only when a step
 * of it fails; the status is handed back for the caller to judge.
 */
#include "cloud/conventions.h"

#include "common/text.h"
#include "json/json.h"
#include "os/device_id.h"

namespace velmora {
namespace {

// These values go into both headers and bodies, so a change here keeps the two in agreement.
constexpr auto CLIENT_ID = "QZ-DESKTOP-WINDOWS";
constexpr auto PROTOCOL_VERSION = "1.0";
constexpr auto CLIENT_CHANNEL = "stable";
constexpr auto DELIVERY_ALGORITHM = "X25519";
constexpr size_t EXCERPT_LENGTH = 280;

} // namespace

// The lists are simply joined: a header that is in both appears twice, and neither replaces the
// other.
HttpHeaders operator+(HttpHeaders first, const HttpHeaders& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

HttpHeaders accept_json()
{
    return {{"Accept", "application/json"}};
}

HttpHeaders accept_bytes()
{
    return {{"Accept", "application/octet-stream"}};
}

HttpHeaders bearer_header(std::string_view token)
{
    return {{"Authorization", fmt::format("Bearer {}", token)}};
}

HttpHeaders device_header()
{
    return {{"X-QZ-Device-ID", os::local_device_id()}};
}

HttpHeaders client_headers()
{
    return {
        {"X-QZ-Client-ID", CLIENT_ID},
        {"X-QZ-Client-Version", std::string(PLATFORM_VERSION)},
        {"X-QZ-Protocol-Version", PROTOCOL_VERSION},
        {"X-QZ-Release-Channel", CLIENT_CHANNEL},
    };
}

HttpHeaders delivery_key_headers(const std::string& public_key_hex)
{
    return {{"X-QZ-Delivery-Identity-Algorithm", DELIVERY_ALGORITHM}, {"X-QZ-Delivery-Public-Key", public_key_hex}};
}

json::Object client_body()
{
    return {
        {"client_id", CLIENT_ID},
        {"client_version", PLATFORM_VERSION},
        {"protocol_version", PROTOCOL_VERSION},
        {"release_channel", CLIENT_CHANNEL},
    };
}

json::Object device_body()
{
    auto body = client_body();
    body["device_id"] = os::local_device_id();
    return body;
}

json::Object session_body(const std::string& public_key_hex)
{
    auto body = device_body();
    body["delivery_identity"] = delivery_identity_member(public_key_hex);
    return body;
}

json::Object delivery_identity_member(const std::string& public_key_hex)
{
    return {
        {"algorithm", DELIVERY_ALGORITHM},
        {"private_key_exported", false},
        {"public_key_hex", public_key_hex},
        {"schema_version", 2},
    };
}

json::Value CloudReply::body() const
{
    if (auto value = json::parse(text))
        return std::move(*value);
    // Text that is not JSON, such as an HTML error page, is kept under "raw". Callers can still
    // look up members, and finding no "success" they treat it as a refusal.
    return json::Object{{"raw", text}};
}

Result<CloudReply> cloud_exchange(const ClientProfile& profile, HttpRequest request, const ExchangeSteps& steps)
{
    using namespace std::chrono;
    auto client = TRY(HttpClient::create(profile));
    // The clock starts once the client exists and is read before the text is, so the latency
    // leaves out both the setup and the reading of the body. Parts of a millisecond are dropped:
    // 12.9 ms counts as 12.
    const auto start = steady_clock::now();
    CloudReply reply;
    reply.head = TRY(client.send(std::move(request)).context("{}", steps.send));
    reply.latency_ms = static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
    reply.text = TRY(client.read_text().context("{}", steps.read));
    return reply;
}

std::string cloud_server_message(const json::Value& body, std::string_view fallback)
{
    // The first "message" that is a string settles it, even a blank one: {"message":"
    // ","error":{"message":"Expired"}} gives the fallback, not "Expired".
    for (const auto* holder : {&body, &body["error"], &body["data"]}) {
        if (const auto message = (*holder)["message"].as_string())
            return refusal_message(message, fallback);
    }
    return std::string(fallback);
}

std::string refusal_message(std::optional<std::string_view> message, std::string_view fallback)
{
    // A blank message counts as none; any other is passed on whole, untrimmed.
    return std::string(message && !is_blank(*message) ? *message : fallback);
}

std::string refusal_excerpt(std::string_view text)
{
    if (is_blank(text))
        return "No server error message was returned.";
    // Words are joined by single spaces before the cut, so runs of blanks and line breaks do not
    // use up the permitted length.
    return std::string(first_characters(join(split_words(text), " "), EXCERPT_LENGTH));
}

} // namespace velmora
