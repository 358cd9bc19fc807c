#pragma once

#include "json/json.h"

namespace velmora {

// One running product; also kept as runtime-session-<product key>.json. Times are seconds since 1970.
struct RuntimeSession {
    std::string session_id;
    std::string product_id;
    std::string product_name;
    std::string version;
    std::string release;
    std::string window_label;
    uint64_t started_at = 0;
    uint64_t last_heartbeat_at = 0;
    uint64_t heartbeat_count = 0;
    std::string state; // "running" or "stopping"
    // The buildNumber of the record that was launched, which the status tells. Kept in memory only: the session's
    // file has no member for it.
    std::string build_number;

    bool operator==(const RuntimeSession&) const = default;
};

template <>
inline constexpr auto json::schema<RuntimeSession> = json::record(
    "RuntimeSession",
    json::required("sessionId", &RuntimeSession::session_id),
    json::required("productId", &RuntimeSession::product_id),
    json::required("productName", &RuntimeSession::product_name),
    json::required("version", &RuntimeSession::version),
    json::required("release", &RuntimeSession::release),
    json::required("windowLabel", &RuntimeSession::window_label),
    json::required("startedAt", &RuntimeSession::started_at),
    json::required("lastHeartbeatAt", &RuntimeSession::last_heartbeat_at),
    json::required("heartbeatCount", &RuntimeSession::heartbeat_count),
    json::required("state", &RuntimeSession::state));

// A product's registry record, window and session in one.
struct SecureRuntimeStatus {
    std::string product_id;
    bool installed = false;
    bool verified = false;
    std::string version;
    std::string release;
    std::string runtime_label;
    std::string integrity_label;
    bool shortcut_available = false;
    bool running = false;
    bool compatible = false;
    std::string status;
    uint64_t started_at = 0;
    uint64_t runtime_seconds = 0;
    uint64_t last_heartbeat_at = 0;
    std::string installed_at;
    std::string last_launch_at;
    std::string lifecycle_state;
    std::string session_id;
    uint64_t heartbeat_count = 0;
    std::string session_state;
    uint64_t heartbeat_age_seconds = 0;
};

template <>
inline constexpr auto json::schema<SecureRuntimeStatus> = json::record(
    "SecureRuntimeStatus",
    json::required("productId", &SecureRuntimeStatus::product_id),
    json::required("installed", &SecureRuntimeStatus::installed),
    json::required("verified", &SecureRuntimeStatus::verified),
    json::required("version", &SecureRuntimeStatus::version),
    json::required("release", &SecureRuntimeStatus::release),
    json::required("runtimeLabel", &SecureRuntimeStatus::runtime_label),
    json::required("integrityLabel", &SecureRuntimeStatus::integrity_label),
    json::required("shortcutAvailable", &SecureRuntimeStatus::shortcut_available),
    json::required("running", &SecureRuntimeStatus::running),
    json::required("compatible", &SecureRuntimeStatus::compatible),
    json::required("status", &SecureRuntimeStatus::status),
    json::required("startedAt", &SecureRuntimeStatus::started_at),
    json::required("runtimeSeconds", &SecureRuntimeStatus::runtime_seconds),
    json::required("lastHeartbeatAt", &SecureRuntimeStatus::last_heartbeat_at),
    json::required("installedAt", &SecureRuntimeStatus::installed_at),
    json::required("lastLaunchAt", &SecureRuntimeStatus::last_launch_at),
    json::required("lifecycleState", &SecureRuntimeStatus::lifecycle_state),
    json::required("sessionId", &SecureRuntimeStatus::session_id),
    json::required("heartbeatCount", &SecureRuntimeStatus::heartbeat_count),
    json::required("sessionState", &SecureRuntimeStatus::session_state),
    json::required("heartbeatAgeSeconds", &SecureRuntimeStatus::heartbeat_age_seconds));

// The part of SecureRuntimeStatus that needs no look at the disk.
struct RuntimeLifecycleStatus {
    std::string product_id;
    bool running = false;
    uint64_t started_at = 0;
    uint64_t runtime_seconds = 0;
    uint64_t last_heartbeat_at = 0;
    std::string lifecycle_state;
    std::string session_id;
    uint64_t heartbeat_count = 0;
    std::string session_state;
    uint64_t heartbeat_age_seconds = 0;
};

template <>
inline constexpr auto json::schema<RuntimeLifecycleStatus> = json::record(
    "RuntimeLifecycleStatus",
    json::required("productId", &RuntimeLifecycleStatus::product_id),
    json::required("running", &RuntimeLifecycleStatus::running),
    json::required("startedAt", &RuntimeLifecycleStatus::started_at),
    json::required("runtimeSeconds", &RuntimeLifecycleStatus::runtime_seconds),
    json::required("lastHeartbeatAt", &RuntimeLifecycleStatus::last_heartbeat_at),
    json::required("lifecycleState", &RuntimeLifecycleStatus::lifecycle_state),
    json::required("sessionId", &RuntimeLifecycleStatus::session_id),
    json::required("heartbeatCount", &RuntimeLifecycleStatus::heartbeat_count),
    json::required("sessionState", &RuntimeLifecycleStatus::session_state),
    json::required("heartbeatAgeSeconds", &RuntimeLifecycleStatus::heartbeat_age_seconds));

struct ProtectedLaunchResult {
    bool launched = false;
    std::string product_id;
    std::string product_name;
    std::string version;
    std::string release;
    std::string window_label;
    bool plaintext_written_to_disk = false;
    std::string status;
};

template <>
inline constexpr auto json::schema<ProtectedLaunchResult> = json::record(
    "ProtectedLaunchResult",
    json::required("launched", &ProtectedLaunchResult::launched),
    json::required("productId", &ProtectedLaunchResult::product_id),
    json::required("productName", &ProtectedLaunchResult::product_name),
    json::required("version", &ProtectedLaunchResult::version),
    json::required("release", &ProtectedLaunchResult::release),
    json::required("windowLabel", &ProtectedLaunchResult::window_label),
    json::required("plaintextWrittenToDisk", &ProtectedLaunchResult::plaintext_written_to_disk),
    json::required("status", &ProtectedLaunchResult::status));

struct DesktopShortcutResult {
    bool created = false;
    bool repaired = false;
    std::string product_id;
    std::string shortcut_name;
    std::string shortcut_path;
    std::string icon_path;
    std::string target_path;
    std::string status;
};

template <>
inline constexpr auto json::schema<DesktopShortcutResult> = json::record(
    "DesktopShortcutResult",
    json::required("created", &DesktopShortcutResult::created),
    json::required("repaired", &DesktopShortcutResult::repaired),
    json::required("productId", &DesktopShortcutResult::product_id),
    json::required("shortcutName", &DesktopShortcutResult::shortcut_name),
    json::required("shortcutPath", &DesktopShortcutResult::shortcut_path),
    json::required("iconPath", &DesktopShortcutResult::icon_path),
    json::required("targetPath", &DesktopShortcutResult::target_path),
    json::required("status", &DesktopShortcutResult::status));

struct ShortcutRecoverySummary {
    uint64_t attempted = 0;
    uint64_t created = 0;
    uint64_t repaired = 0;
    uint64_t already_valid = 0;
    uint64_t failed = 0;
    std::string status;
};

template <>
inline constexpr auto json::schema<ShortcutRecoverySummary> = json::record(
    "ShortcutRecoverySummary",
    json::required("attempted", &ShortcutRecoverySummary::attempted),
    json::required("created", &ShortcutRecoverySummary::created),
    json::required("repaired", &ShortcutRecoverySummary::repaired),
    json::required("alreadyValid", &ShortcutRecoverySummary::already_valid),
    json::required("failed", &ShortcutRecoverySummary::failed),
    json::required("status", &ShortcutRecoverySummary::status));

} // namespace velmora
