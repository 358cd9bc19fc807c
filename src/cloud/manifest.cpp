/*
 * Answers with a product manifest from the cache or the cloud and runs the release reconciliation
 * on it. A cloud answer is unwrapped, parsed and validated, then written to the cache, and only
 * then reconciled. When the fetch fails, its error text becomes the warning of the cached answer.
 */
#include "cloud/manifest.h"

#include "cloud/conventions.h"
#include "cloud/manifest_cache.h"
#include "cloud/manifest_validation.h"
#include "cloud/reconciliation.h"
#include "cloud/session.h"
#include "common/clock.h"

namespace velmora {
namespace {

// A message at the top level wins over one inside "body": {"body": {"error": {"message":
// "Expired"}}} gives "Expired".
std::string server_message(const CloudReply& reply)
{
    const auto body = reply.body();
    for (const auto* holder : {&body, &body["body"]}) {
        if (const auto message = (*holder)["error"]["message"].as_string())
            return std::string(*message);
    }
    return refusal_excerpt(reply.text);
}

Result<CloudProductManifest> fetch_manifest(const Url& endpoint, const CloudAuthState& session)
{
    const auto url = endpoint.text();
    const ExchangeSteps steps{
        .send = "Cloud manifest request failed for " + url,
        .read = "Cannot read Cloud manifest response from " + url,
    };
    const auto reply =
        TRY(cloud_exchange(MANIFEST_CLIENT, {endpoint, accept_json() + session_headers(session)}, steps));
    if (!reply.head.is_success()) {
        return fail("Cloud manifest request failed · endpoint: {} · HTTP {} · server: {}", url, reply.head.status,
            server_message(reply));
    }
    return validate_cloud_product_manifest(TRY(read_manifest_answer(reply.text)));
}

Result<CloudManifestLoadResult> answer_from_cache(std::optional<std::string> warning)
{
    auto manifest = TRY(load_cached_cloud_manifest());
    // A failed reconciliation does not withhold the cached manifest, whereas after a fetch from
    // the cloud it fails the load.
    best_effort(run_release_reconciliation(manifest));
    return CloudManifestLoadResult{"cache", unix_timestamp_label(), std::move(manifest), std::move(warning)};
}

Result<CloudManifestLoadResult> fall_back_to_cache(const Error& cloud_failure)
{
    auto cached = answer_from_cache(cloud_failure.text);
    // With no usable cache either, both causes are told, the cloud's first.
    if (!cached)
        return fail("{} {}", cloud_failure.text, cached.error().text);
    return cached;
}

} // namespace

Result<CloudProductManifest> read_manifest_answer(std::string_view body)
{
    const auto text = TRY(json::unwrap(body, "manifest").context("Cloud manifest is not valid JSON"));
    if (auto manifest = json::parse<CloudProductManifest>(text))
        return manifest;
    // The slow way has the last word: it lets a repeated key pass, and names no place in a text that nobody keeps.
    return json::from_value<CloudProductManifest>(TRY(json::parse(text))).context("Cloud manifest schema is invalid");
}

Result<CloudManifestLoadResult> load_cloud_product_manifest(std::string_view url, bool force_refresh)
{
    // A cache that is absent or invalid is no error here: its cause is dropped and the cloud is
    // asked.
    if (!force_refresh) {
        if (auto cached = answer_from_cache(std::nullopt))
            return cached;
    }

    const auto endpoint = TRY(validate_cloud_url(url));
    // Begun before the session is read, so that the term spans the read, the fetch and the write.
    // When apply yields false, the fetched manifest is not answered, and the cache is not tried.
    const SessionTerm term;
    const auto session =
        TRY(authenticated_session("Authenticate your Cloud license before loading the product manifest."));
    auto manifest = fetch_manifest(endpoint, session);
    if (!manifest)
        return fall_back_to_cache(manifest.error());

    if (!TRY(term.apply([&] { return write_cloud_manifest_cache(*manifest); })))
        return fail("The signed-in account changed while its products were loading. Refresh Products.");
    TRY(run_release_reconciliation(*manifest));
    return CloudManifestLoadResult{"cloud", unix_timestamp_label(), std::move(*manifest), std::nullopt};
}

} // namespace velmora
