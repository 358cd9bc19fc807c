#include "cloud/redirect.h"

#include "common/build_settings.h"
#include "common/handle.h"

#include <curl/curl.h>

#include <algorithm>

namespace velmora {
namespace {

bool keeps_body(uint16_t status)
{
    return status == 307 || status == 308;
}

bool carries_secret(const HttpRequest& request)
{
    return request.json_body || std::ranges::count(request.headers, "Authorization", &HttpHeader::name) > 0;
}

// libcurl only makes the location absolute. Where it leads is read, and judged, by our own parser.
Result<Url> resolve(const Url& base, const std::string& location)
{
    const Handle<CURLU, curl_url_cleanup> url(curl_url());
    char* text = nullptr;
    if (curl_url_set(url.get(), CURLUPART_URL, base.text().c_str(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK
        || curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return fail("not a URL");
    const Handle<char, curl_free> absolute(text);
    return Url::parse(absolute.get());
}

} // namespace

bool is_redirect(uint16_t status)
{
    return (status >= 301 && status <= 303) || keeps_body(status);
}

Result<> follow_redirect(HttpRequest& request, uint16_t status, const std::string& location)
{
    auto next = TRY(resolve(request.url, location).context("the redirect's location is invalid"));
    if (next.scheme != "https")
        return fail("the redirect leaves HTTPS");
    if (carries_secret(request) && next.host != OFFICIAL_DOMAIN)
        return fail("the redirect would carry a password or a token off the official domain");
    request.url = std::move(next);
    if (!keeps_body(status))
        request.json_body.reset();
    return {};
}

} // namespace velmora
