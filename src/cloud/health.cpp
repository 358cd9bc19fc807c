/*
 * Turns one exchange with the health address into a result record; a refused URL or a failed
 * exchange returns early.
 */
#include "cloud/health.h"

#include "cloud/conventions.h"

namespace velmora {

Result<CloudHealthResult> cloud_health_check(std::string_view url)
{
    const auto endpoint = TRY(validate_health_url(url));
    const auto reply = TRY(cloud_exchange(HEALTH_CLIENT, {endpoint, accept_json()},
        {.send = "Cloud request failed", .read = "Cannot read Cloud response"}));

    CloudHealthResult result{
        .ok = reply.head.is_success(),
        .http_status = reply.head.status,
        .latency_ms = reply.latency_ms,
        .endpoint = endpoint.text(),
        .body = reply.body(),
    };
    // A 503 gives ok = false and "Cloud returned HTTP 503", with the body kept.
    if (!result.ok)
        result.error = fmt::format("Cloud returned HTTP {}", reply.head.status);
    return result;
}

} // namespace velmora
