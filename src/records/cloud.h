/*
 * Plain records for the outcomes of cloud work, each followed by a json::schema specialisation
 * that ties its members to camelCase keys. The records hold data and no behaviour: the code that
 * makes the call fills one in, and the schema names the key of each member and says whether it may
 * be null. Records from the included headers, such as CloudAuthState and CloudProductManifest, are
 * held by value, so their full definitions must come first.
 */
#pragma once

#include "json/json.h"
#include "records/catalogue.h"
#include "records/registry.h"
#include "records/session.h"

namespace velmora {

// The outcome of a sign-in or of a session validation.
struct CloudApiResponse {
    // False until it is set, so a record that was only partly filled in reads as a failure.
    bool ok = false;
    // HTTP has no status 0, so the default cannot be mistaken for an answer from the server.
    uint16_t http_status = 0;
    uint64_t latency_ms = 0;
    std::string endpoint;
    json::Value body; // {"raw": text} when the answer is not JSON.
    std::optional<std::string> error;
    // Empty means that no state came along, which differs from a default-built CloudAuthState.
    std::optional<CloudAuthState> state;
};

// Must be visible before json::schema is first used for this type, hence its place right after the
// struct; inline lets several source files include the definition.
template <>
inline constexpr auto json::schema<CloudApiResponse> = json::record(
    "CloudApiResponse",
    json::required("ok", &CloudApiResponse::ok),
    json::required("httpStatus", &CloudApiResponse::http_status),
    json::required("latencyMs", &CloudApiResponse::latency_ms),
    json::required("endpoint", &CloudApiResponse::endpoint),
    json::required("body", &CloudApiResponse::body),
    json::nullable("error", &CloudApiResponse::error),
    json::nullable("state", &CloudApiResponse::state));

struct CloudHealthResult {
    bool ok = false;
    uint16_t http_status = 0;
    uint64_t latency_ms = 0;
    std::string endpoint;
    json::Value body;
    std::optional<std::string> error;
};

template <>
inline constexpr auto json::schema<CloudHealthResult> = json::record(
    "CloudHealthResult",
    json::required("ok", &CloudHealthResult::ok),
    json::required("httpStatus", &CloudHealthResult::http_status),
    json::required("latencyMs", &CloudHealthResult::latency_ms),
    json::required("endpoint", &CloudHealthResult::endpoint),
    json::required("body", &CloudHealthResult::body),
    json::nullable("error", &CloudHealthResult::error));

// The manifest is there whichever source it came from, so a reader that cares about freshness has
// to look at source and cached_at.
struct CloudManifestLoadResult {
    std::string source; // "cloud" or "cache"
    std::string cached_at;
    CloudProductManifest manifest;
    std::optional<std::string> warning; // Why the cache had to stand in.
};

template <>
inline constexpr auto json::schema<CloudManifestLoadResult> = json::record(
    "CloudManifestLoadResult",
    json::required("source", &CloudManifestLoadResult::source),
    json::required("cachedAt", &CloudManifestLoadResult::cached_at),
    json::required("manifest", &CloudManifestLoadResult::manifest),
    json::nullable("warning", &CloudManifestLoadResult::warning));

struct ReleaseReconciliationResult {
    bool reconciled = false;
    // Held by value under a required key, so the package state is part of the result even when
    // reconciled is false.
    ProductPackageState products;
    std::string diagnostic_path;
};

template <>
inline constexpr auto json::schema<ReleaseReconciliationResult> = json::record(
    "ReleaseReconciliationResult",
    json::required("reconciled", &ReleaseReconciliationResult::reconciled),
    json::required("products", &ReleaseReconciliationResult::products),
    json::required("diagnosticPath", &ReleaseReconciliationResult::diagnostic_path));

} // namespace velmora
