#include "cloud/public_catalogue.h"

#include "cloud/conventions.h"
#include "json/json.h"

namespace velmora {
namespace {

std::string server_message(const CloudReply& reply)
{
    const auto body = reply.body();
    const auto message = body["error"]["message"].as_string();
    return message ? std::string(*message) : refusal_excerpt(reply.text);
}

} // namespace

Result<json::Value> load_public_product_catalog(std::string_view url)
{
    const auto endpoint = TRY(validate_cloud_url(url));
    if (!names_task(endpoint, "api.velmoraProducts"))
        return fail("The Velmora Products endpoint is invalid.");

    const ExchangeSteps steps{
        .send = "Velmora Products request failed for " + endpoint.text(),
        .read = "Cannot read Velmora Products response",
    };
    const auto reply = TRY(cloud_exchange(CATALOGUE_CLIENT, {endpoint, accept_json()}, steps));
    if (!reply.head.is_success())
        return fail("Velmora Products request failed · HTTP {} · {}", reply.head.status, server_message(reply));

    auto catalogue = TRY(json::parse(reply.text).context("Velmora Products returned invalid JSON"));
    if (catalogue["success"].as_bool() != true || !catalogue["data"]["products"].is_array())
        return fail("Velmora Products returned an invalid catalog response.");
    return catalogue;
}

} // namespace velmora
