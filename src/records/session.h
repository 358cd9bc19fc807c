#pragma once

#include "json/json.h"

namespace velmora {

// The signed-in session. Sealed for this user, it is also the content of cloud-session.dpapi.
struct CloudAuthState {
    bool authenticated = false;
    std::string customer_name;
    std::string customer_email;
    std::string username;
    uint64_t user_id = 0;
    uint64_t customer_id = 0;
    std::string product;
    std::string product_version;
    std::optional<std::string> expires;
    std::string session_id;
    std::string access_token;
    std::string session_expires_at;
    std::string device_name;
    bool remember_me = false;

    bool operator==(const CloudAuthState&) const = default;
};

template <>
inline constexpr auto json::schema<CloudAuthState> = json::record(
    "CloudAuthState",
    json::required("authenticated", &CloudAuthState::authenticated),
    json::required("customerName", &CloudAuthState::customer_name),
    json::required("customerEmail", &CloudAuthState::customer_email),
    json::defaulted("username", &CloudAuthState::username),
    json::defaulted("userId", &CloudAuthState::user_id),
    json::defaulted("customerId", &CloudAuthState::customer_id),
    json::defaulted("product", &CloudAuthState::product),
    json::defaulted("productVersion", &CloudAuthState::product_version),
    json::defaulted("expires", &CloudAuthState::expires),
    json::defaulted("sessionId", &CloudAuthState::session_id),
    json::required("accessToken", &CloudAuthState::access_token),
    json::required("sessionExpiresAt", &CloudAuthState::session_expires_at),
    json::required("deviceName", &CloudAuthState::device_name),
    json::defaulted("rememberMe", &CloudAuthState::remember_me));

// Why a remembered session can or cannot be used, without any of its secrets.
struct RememberedCloudSessionStatus {
    std::string code;
    std::string message;
    bool file_present = false;
    bool dpapi_readable = false;
    bool remember_enabled = false;
    bool session_id_present = false;
    std::string expires_at;
};

template <>
inline constexpr auto json::schema<RememberedCloudSessionStatus> = json::record(
    "RememberedCloudSessionStatus",
    json::required("code", &RememberedCloudSessionStatus::code),
    json::required("message", &RememberedCloudSessionStatus::message),
    json::required("filePresent", &RememberedCloudSessionStatus::file_present),
    json::required("dpapiReadable", &RememberedCloudSessionStatus::dpapi_readable),
    json::required("rememberEnabled", &RememberedCloudSessionStatus::remember_enabled),
    json::required("sessionIdPresent", &RememberedCloudSessionStatus::session_id_present),
    json::required("expiresAt", &RememberedCloudSessionStatus::expires_at));

} // namespace velmora
