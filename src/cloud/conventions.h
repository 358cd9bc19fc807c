#pragma once

#include "cloud/cloud_url.h"
#include "cloud/http_client.h"
#include "common/build_settings.h"
#include "json/value.h"

// What all requests to the cloud have in common. The order is always: guard the URL, create the client, send.
namespace velmora {

// A line that brings less than Patience::STALL_RATE for a minute has as good as failed.
inline constexpr std::chrono::milliseconds DOWNLOAD_STALL = std::chrono::minutes(1);

// The cloud tells its callers apart by these versions, so the old ones do not follow PLATFORM_VERSION.
inline constexpr ClientProfile API_CLIENT{{std::chrono::seconds(20)}, PLATFORM_VERSION, "Cloud API"};
inline constexpr ClientProfile HEALTH_CLIENT{{std::chrono::seconds(12)}, "2.7.6", "Cloud API"};
inline constexpr ClientProfile MANIFEST_CLIENT{{std::chrono::seconds(20)}, "2.7.6", "manifest"};
inline constexpr ClientProfile CATALOGUE_CLIENT{{std::chrono::seconds(20)}, "2.7.6", "product catalog"};
inline constexpr ClientProfile DOWNLOAD_SESSION_CLIENT{{std::chrono::seconds(20)}, PLATFORM_VERSION, "secure download"};
inline constexpr ClientProfile PACKAGE_CLIENT{{std::chrono::seconds(300), DOWNLOAD_STALL}, "2.7.6", "secure transfer"};
inline constexpr ClientProfile INSTALLER_CLIENT{
    {std::chrono::seconds(900), DOWNLOAD_STALL}, "2.7.6-M4.3", "Platform update"};

// Groups of headers, joined in the order in which they are sent: accept_json() + client_headers().
HttpHeaders operator+(HttpHeaders first, const HttpHeaders& second);
HttpHeaders accept_json();
HttpHeaders accept_bytes();
HttpHeaders bearer_header(std::string_view token);
HttpHeaders device_header();
HttpHeaders client_headers();
HttpHeaders delivery_key_headers(const std::string& public_key_hex);

// Request bodies. Each holds the members of the one before it.
json::Object client_body();
json::Object device_body();
json::Object session_body(const std::string& public_key_hex);

json::Object delivery_identity_member(const std::string& public_key_hex);

struct CloudReply {
    HttpHead head;
    uint64_t latency_ms = 0; // Until the head was in.
    std::string text;

    // The text as JSON, or else {"raw": text}.
    json::Value body() const;
};

struct ExchangeSteps {
    std::string send; // Each is put before the cause, with ": ".
    std::string read;
};

// One request with a client of its own, and its whole answer, whatever the status.
Result<CloudReply> cloud_exchange(const ClientProfile& profile, HttpRequest request, const ExchangeSteps& steps);

// The cloud's own words for a refusal: at "message", "error.message" or "data.message". The first text found counts,
// also a blank one, which then gives way to the fallback.
std::string cloud_server_message(const json::Value& body, std::string_view fallback);

// A refusal never reads as nothing: without words, or with blank ones, it is the fallback.
std::string refusal_message(std::optional<std::string_view> message, std::string_view fallback);

// For a refusal without such words, such as a gateway's error page: the start of its text, on one line.
std::string refusal_excerpt(std::string_view text);

} // namespace velmora
