#include "install/download_session.h"

#include "cloud/conventions.h"
#include "cloud/session.h"
#include "common/text.h"
#include "packages/delivery_identity.h"

namespace velmora {
namespace {

struct Wanted {
    std::string_view product_id;
    std::string_view package_id;
    uint64_t revision = 0;
};

Result<CloudReply> ask_cloud(const Url& endpoint, const CloudAuthState& session, const Wanted& wanted)
{
    const auto public_key = TRY(get_device_delivery_identity_status()).public_key_hex;
    auto body = session_body(public_key);
    body["product_id"] = wanted.product_id;
    body["package_id"] = wanted.package_id;
    body["revision"] = wanted.revision;

    const auto headers = accept_json() + session_headers(session) + client_headers() + delivery_key_headers(public_key);
    return cloud_exchange(DOWNLOAD_SESSION_CLIENT, {endpoint, headers, json::compact(body)},
        {.send = "Secure download session request failed", .read = "Cannot read secure download session response"});
}

Result<PackageDownloadGrantPayload> grant_in(const CloudReply& reply)
{
    if (!reply.head.is_success()) {
        return fail("Secure download session failed · HTTP {} · server: {}", reply.head.status,
            cloud_server_message(reply.body(), refusal_excerpt(reply.text)));
    }
    auto answer = TRY(
        json::parse<PackageDownloadGrantEnvelope>(reply.text).context("Secure download session response is invalid"));
    if (!answer.success) {
        return fail("{}",
            refusal_message(answer.error["message"].as_string(), "The server rejected the secure download session."));
    }
    if (!answer.download)
        return fail("The server returned no secure download grant.");
    return std::move(*answer.download);
}

Result<SecureDownloadGrant> checked(const PackageDownloadGrantPayload& grant, const Wanted& wanted)
{
    if (!is_download_token(grant.token))
        return fail("The secure download token format is invalid.");
    if (grant.package_id != wanted.package_id || grant.revision != wanted.revision)
        return fail("The secure download grant does not match the selected package.");
    if (!is_sha256_hex(grant.sha256))
        return fail("The secure download grant contains an invalid SHA-256 digest.");
    const auto download_url = TRY(validate_cloud_url(grant.url));

    return SecureDownloadGrant{
        .token = grant.token,
        .download_url = download_url.text(),
        .expires_at = grant.expires_at,
        .expires_in = grant.expires_in,
        .package_id = grant.package_id,
        .revision = grant.revision,
        .filename = grant.filename,
        .size = grant.size,
        .sha256 = grant.sha256,
        .package_type = grant.package_type,
        .recipient_public_key_hex = grant.recipient_public_key_hex,
        .delivery_identity_status = grant.delivery_identity_status,
    };
}

} // namespace

Result<SecureDownloadGrant> create_package_download_session(
    std::string_view url, std::string_view product_id, uint64_t revision, std::string_view package_id)
{
    const auto session = TRY(authenticated_session("Authenticate your Cloud license before downloading a product."));
    const auto endpoint = TRY(validate_cloud_url(url));
    if (!names_task(endpoint, "api.createPackageDownload"))
        return fail("The secure download session endpoint is invalid.");
    if (is_blank(product_id) || is_blank(package_id) || revision == 0)
        return fail("Product ID, Package ID and revision are required for secure download authorization.");

    const Wanted wanted{product_id, package_id, revision};
    const auto reply = TRY(ask_cloud(endpoint, session, wanted));
    return checked(TRY(grant_in(reply)), wanted);
}

bool is_download_token(std::string_view text)
{
    constexpr std::string_view PREFIX = "qzd_";
    return text.starts_with(PREFIX) && is_hex(text.substr(PREFIX.size()), 64);
}

} // namespace velmora
