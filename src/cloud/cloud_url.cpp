/*
 * Decides whether a URL may be used for the cloud, and tells which task a URL names. Both
 * validators apply the same guard and differ only in the words of a refusal.
 */
#include "cloud/cloud_url.h"

#include "common/build_settings.h"
#include "common/text.h"

#include <algorithm>

namespace velmora {
namespace {

Result<Url> guard(std::string_view text, std::string_view requires_words, std::string_view restricted_words)
{
    auto url = TRY(Url::parse(text).context("Invalid Cloud URL"));
    if (url.scheme != "https")
        return fail("Cloud {} HTTPS.", requires_words);
    // The whole host is compared, so a subdomain is refused too.
    if (url.host != OFFICIAL_DOMAIN)
        return fail("Cloud {} restricted to {}.", restricted_words, OFFICIAL_DOMAIN);
    return url;
}

} // namespace

Result<Url> validate_cloud_url(std::string_view text)
{
    return guard(text, "authentication requires", "authentication is");
}

Result<Url> validate_health_url(std::string_view text)
{
    return guard(text, "health checks require", "health checks are");
}

bool names_task(const Url& url, std::string_view task)
{
    const auto query = url.query.value_or("");
    // Each pair is looked at as a query of its own, so a repeated key cannot hide a task:
    // "task=a&task=b" names both a and b.
    return std::ranges::any_of(split(query, '&'),
        [&](std::string_view pair) { return Url{.query = std::string(pair)}.query_value("task") == task; });
}

} // namespace velmora
