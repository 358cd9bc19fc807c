#include "cloud/cloud_test.h"
#include "cloud/conventions.h"
#include "cloud/health.h"
#include "cloud/public_catalogue.h"
#include "common/text.h"
#include "install/download_session.h"
#include "update/discover.h"

#include <functional>
#include <set>
#include <thread>

namespace velmora {
namespace {

TEST(CloudUrl, PassesOnlyHttpsOnTheOfficialDomain)
{
    const std::string domain(OFFICIAL_DOMAIN);
    const auto restricted = "Cloud authentication is restricted to " + domain + ".";
    const std::pair<std::string, std::string> cases[] = {
        {"HTTPS://" + ascii_upper(domain) + ":443/a b", official("/a%20b")},
        {official(":8443/"), official(":8443/")},
        {"http://" + domain, "Cloud authentication requires HTTPS."},
        {"https://www." + domain, restricted},
        {official("."), restricted},
        {official("@evil.test/"), restricted},
        {"https://evil.test\\@" + domain + "/", restricted},
        {"/index.php", "Invalid Cloud URL: relative URL without a base"},
    };
    for (const auto& [text, expected] : cases) {
        const auto url = validate_cloud_url(text);
        EXPECT_EQ(url ? url->text() : url.error().text, expected) << text;
    }
    EXPECT_EQ(error_of(cloud_health_check("http://" + domain)), "Cloud health checks require HTTPS.");
    EXPECT_EQ(
        error_of(cloud_health_check("https://127.0.0.1")), "Cloud health checks are restricted to " + domain + ".");
}

TEST(ServerMessage, IsTheFirstTextInItsThreePlaces)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"message": 5, "error": {"message": "A"}, "data": {"message": "C"}})", "A"},
        {R"({"error": "B", "data": {"message": "C"}})", "C"},
        {R"({"message": "", "error": {"message": "A"}})", "fallback"},
        {R"({"error": {"message": " \n\t"}, "data": {"message": "C"}})", "fallback"},
        {R"({"data": {"message": "\u3000"}})", "fallback"},
        {R"(["message"])", "fallback"},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(cloud_server_message(parsed(body), "fallback"), expected) << body;
}

// Each command that hands the page the cloud's words has words of its own for when the cloud's are blank.
TEST_F(CloudTest, ARefusalInBlankWordsIsToldInTheCommandsOwn)
{
    const auto refusal = [](int status, std::string_view message) {
        return json::Object{{"status", status}, {"json", json::Object{{"success", false}, {"message", message}}}};
    };
    const auto download_refusal = [](std::string_view message) {
        return json::Object{{"json", json::Object{{"success", false}, {"error", json::Object{{"message", message}}}}}};
    };
    const auto refused = [](const Result<CloudApiResponse>& response) { return must(response).error.value_or(""); };
    const std::tuple<std::string, json::Object, std::function<std::string()>, std::string> cases[] = {
        {"desktop.login", refusal(401, " "), [&] { return refused(sign_in()); }, "The sign-in details are not valid."},
        {"desktop.session", refusal(200, ""),
            [&] { return refused(validate_cloud_auth_state(cloud.url("desktop.session"))); },
            "The saved session is invalid or has expired."},
        {"api.createPackageDownload", download_refusal("\n"),
            [&] {
                return error_of(
                    create_package_download_session(cloud.url("api.createPackageDownload"), "zenlo", 3, "zenlo-r3"));
            },
            "The server rejected the secure download session."},
        {"api.publicPlatformReleaseCatalog", refusal(503, "\t"), [] { return error_of(discover_platform_update()); },
            "HTTP 503: The update service rejected the request."},
        {"api.publicPlatformReleaseCatalog", refusal(200, "\u3000"),
            [] { return error_of(discover_platform_update()); },
            "The public Platform release catalog rejected the request."},
    };
    for (const auto& [route, fault, command, expected] : cases) {
        must(sign_in());
        cloud.fault(route, fault);
        EXPECT_EQ(command(), expected) << route;
        cloud.call("clearFaults");
    }
}

class Https : public CloudTest {
protected:
    Result<CloudHealthResult> check_health() { return cloud_health_check(cloud.url("api.health")); }

    static Result<CloudReply> ask(
        HttpHeaders headers, std::optional<std::string> body = {}, ClientProfile client = API_CLIENT)
    {
        const HttpRequest request{must(validate_cloud_url(official("/start"))), std::move(headers), std::move(body)};
        return cloud_exchange(client, request, {.send = "send", .read = "read"});
    }

    const std::string no_answer = "send: error sending request for url (" + official("/start") + ")";
};

TEST_F(Https, TheHealthCheckAnswersWithAnyStatusAndBody)
{
    const auto healthy = must(check_health());
    EXPECT_TRUE(healthy.ok);
    EXPECT_EQ(healthy.body["data"]["status"], "ok");
    const auto request = cloud.requests().at(0);
    EXPECT_EQ(header_names(request), "Host User-Agent Accept");
    EXPECT_EQ(request["headers"]["user-agent"], "VelmoraPlatform/2.7.6");

    cloud.fault("api.health", {{"status", 503}, {"body", json::Object{{"base64", "PGI+/w=="}}}});
    const auto ill = must(check_health());
    EXPECT_FALSE(ill.ok);
    EXPECT_EQ(ill.error, "Cloud returned HTTP 503");
    EXPECT_EQ(json::compact(ill.body), "{\"raw\":\"<b>\uFFFD\"}");

    cloud.fault("api.health", {{"truncate", 10}});
    EXPECT_THAT(error_of(check_health()), StartsWith("Cannot read Cloud response: "));
    cloud.fault("api.health", {{"hangUp", true}});
    EXPECT_EQ(error_of(check_health()),
        "Cloud request failed: error sending request for url (" + cloud.url("api.health")
            + "): Empty reply from server");
}

TEST_F(Https, ABadCertificateIsRefusedBeforeAnythingIsSent)
{
    for (const char* kind : {"untrusted", "other-host"}) {
        cloud.call("serveCertificate", kind);
        EXPECT_THAT(error_of(sign_in()), StartsWith("Cloud sign-in request failed: ")) << kind;
    }
    cloud.call("serveCertificate", "trusted");
    set_environment("SSL_CERT_FILE", std::nullopt);
    EXPECT_THAT(error_of(sign_in()), StartsWith("Cloud sign-in request failed: "));
    EXPECT_THAT(cloud.requests(), IsEmpty());
}

// Only the URL that the caller gave is named: a proxy's address may hold its password.
TEST_F(Https, ASignInWithoutAnAnswerSaysWhy)
{
    const auto failed =
        "Cloud sign-in request failed: error sending request for url (" + cloud.url("desktop.login") + "): ";
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { cloud.call("serveCertificate", "untrusted"); }, "SSL certificate problem: "},
        {[&] { cloud.call("serveCertificate", "other-host"); }, "SSL: no alternative certificate subject name matches"},
        {[&] { cloud.call("goDown"); }, "Failed to connect to 127.0.0.1 port "},
        {[&] { set_environment("https_proxy", "gopher://ada:hunter2@127.0.0.1:1"); }, "Unsupported proxy scheme for"},
        {[&] { set_environment("https_proxy", "http://ada:hunter2@127.0.0.1:99999"); }, "Unsupported proxy syntax in"},
    };
    std::set<std::string> causes;
    for (const auto& [spoil, cause] : cases) {
        spoil();
        const auto text = error_of(sign_in());
        EXPECT_THAT(text, StartsWith(failed + cause));
        EXPECT_THAT(text, Not(HasSubstr("hunter2")));
        causes.insert(text);
        cloud.call("serveCertificate", "trusted");
    }
    EXPECT_EQ(causes.size(), std::size(cases));
}

// libcurl quotes the address as it was given, blanks and quotes and all, and cuts a long reason short.
TEST_F(Https, AProxyAddressIsLeftOutWholeWhateverItHolds)
{
    const auto failed =
        "Cloud sign-in request failed: error sending request for url (" + cloud.url("desktop.login") + "): ";
    const std::string password = "correct horse battery";
    const std::pair<std::string, std::string> cases[] = {
        {"http://ada:" + password + "@127.0.0.1:1", "Unsupported proxy syntax in [REDACTED]"},
        {" ada:" + password + "@127.0.0.1:1 ", "Unsupported proxy syntax in [REDACTED]"},
        {"http://ada:it's " + password + "'@127.0.0.1:1", "Unsupported proxy syntax in [REDACTED]"},
        {"http://ada:correct' horse battery@127.0.0.1:1", "Unsupported proxy syntax in [REDACTED]"},
        {"http://ada:" + password + "@" + std::string(300, 'h') + ":1", "Unsupported proxy syntax in [REDACTED]"},
        {"http://ada:correct' horse battery@" + std::string(300, 'h') + ":1", "Unsupported proxy syntax in [REDACTED]"},
        {"gopher://ada:correct%20horse%20battery@127.0.0.1:1", "Unsupported proxy scheme for [REDACTED]"},
    };
    for (const auto& [proxy, reason] : cases) {
        set_environment("https_proxy", proxy);
        EXPECT_EQ(error_of(sign_in()), failed + reason) << proxy;
    }
}

TEST_F(Https, ARedirectNeverLeavesHttpsAndASecretNeverLeavesTheDomain)
{
    struct Case {
        std::string location;
        bool open_request_follows;
        bool secret_follows;
    };
    const Case cases[] = {
        {official("/end"), true, true},
        {"end?from=here", true, true},
        {"https://mirror.test/end", true, false},
        {"//mirror.test/end", true, false},
        {fmt::format("https://www.{}/end", OFFICIAL_DOMAIN), true, false},
        {fmt::format("http://{}/end", OFFICIAL_DOMAIN), false, false},
        {"file:///etc/passwd", false, false},
    };
    set_environment("http_proxy", std::getenv("https_proxy"));
    cloud.fault("/end", {{"body", "arrived"}});
    const auto leaves_https = no_answer + ": the redirect leaves HTTPS";
    const auto leaves_domain = no_answer + ": the redirect would carry a password or a token off the official domain";
    const auto expect = [&](const Result<CloudReply>& reply, bool follows, const std::string& refusal) {
        EXPECT_EQ(reply ? reply->text : reply.error().text, follows ? "arrived" : refusal);
        EXPECT_EQ(cloud.requests().size(), follows ? 2 : 1);
        cloud.call("clearRequests");
    };
    for (const auto& [location, open_request_follows, secret_follows] : cases) {
        SCOPED_TRACE(location);
        const auto& secret_refusal = open_request_follows ? leaves_domain : leaves_https;
        cloud.fault("/start", {{"redirect", location}});
        expect(ask({}), open_request_follows, leaves_https);
        expect(ask(bearer_header("token")), secret_follows, secret_refusal);
        expect(ask({}, R"({"password":"p"})"), secret_follows, secret_refusal);
    }
}

TEST_F(Https, ARedirectKeepsTheBodyOnlyWhenItSaysSoAndALoopEnds)
{
    for (const auto& [status, method, body] : {std::tuple(308, "POST", "{}"), std::tuple(302, "GET", "")}) {
        cloud.fault("/start", {{"redirect", "/end"}, {"status", status}});
        must(ask(bearer_header("token"), "{}"));
        const auto request = cloud.requests("/end").back();
        EXPECT_EQ(request["method"], method);
        EXPECT_EQ(request["body"], body);
        EXPECT_EQ(request["headers"]["authorization"], "Bearer token");
    }

    cloud.call("clearRequests");
    cloud.fault("/start", {{"redirect", "/start"}});
    EXPECT_EQ(error_of(ask({})), no_answer + ": more than 10 redirects");
    EXPECT_EQ(cloud.requests().size(), 11);
}

TEST_F(Https, AHeaderValueCannotBeginAnotherHeader)
{
    for (const auto& token : {std::string("a\r\nX-Admin: 1"), std::string("a\nb"), std::string("a\0b", 3)})
        EXPECT_EQ(error_of(ask(bearer_header(token))), "send: a request header holds a control character");
    EXPECT_THAT(cloud.requests(), IsEmpty());

    must(ask({{"X-Empty", ""}}));
    EXPECT_EQ(cloud.requests().at(0)["headers"]["x-empty"], "");
}

TEST_F(Https, AnAnswerMayHave64MiBAndNoMore)
{
    cloud.fault("/start", {{"body", "x"}, {"bodySize", 64 * MIB}});
    EXPECT_EQ(must(ask({})).text.size(), 64 * MIB);
    cloud.fault("/start", {{"overrun", "endless"}});
    EXPECT_EQ(error_of(ask({})), "read: the answer is larger than 64 MiB");
}

TEST_F(Https, TheTimeLimitEndsAStalledExchange)
{
    const ClientProfile impatient{{std::chrono::milliseconds(300)}, "1", "test"};
    const auto timed_out = no_answer + ": operation timed out";
    cloud.fault("/start", {{"stall", true}});
    EXPECT_EQ(error_of(ask({}, {}, impatient)), timed_out);
    cloud.fault("/start", {{"stall", 3}});
    // On a busy machine the time may be up before the head is in.
    EXPECT_THAT(error_of(ask({}, {}, impatient)), testing::AnyOf("read: operation timed out", timed_out));
}

TEST_F(Https, AStallBoundLetsABodyGoOnPastTheTimeLimitAsLongAsItComes)
{
    using namespace std::chrono_literals;
    const ClientProfile limited{{2s}, "1", "test"};
    const ClientProfile stall_bound{{2s, 1500ms}, "1", "test"};
    const auto timed_out = no_answer + ": operation timed out";
    const auto steady = [](uint64_t rate) {
        return json::Object{{"body", "x"}, {"bodySize", 4 * rate}, {"rate", rate}};
    };
    // As a download reads: a first chunk, then time away with it, writing it out, before reading on.
    const auto read = [](const ClientProfile& client, std::chrono::milliseconds away) -> Result<std::string> {
        auto http = TRY(HttpClient::create(client));
        TRY(http.send({must(validate_cloud_url(official("/start"))), {}, {}}).context("send"));
        const auto first = TRY(http.read_chunk().context("read")).size();
        std::this_thread::sleep_for(away);
        return fmt::format("{} bytes", first + TRY(http.read_text().context("read")).size());
    };
    const auto whole = fmt::format("{} bytes", 64 * Patience::STALL_RATE);
    // Each steady body takes four seconds, twice the time limit.
    const std::tuple<json::Object, ClientProfile, std::chrono::milliseconds, std::string> cases[] = {
        {steady(16 * Patience::STALL_RATE), stall_bound, 0ms, whole},
        // What came meanwhile waits to be read.
        {steady(16 * Patience::STALL_RATE), stall_bound, 1600ms, whole},
        {steady(16 * Patience::STALL_RATE), limited, 0ms, "read: operation timed out"},
        {steady(Patience::STALL_RATE / 4), stall_bound, 0ms, "read: operation timed out"},
        {{{"stall", 3}}, stall_bound, 0ms, "read: operation timed out"},
        // A line that stays silent still ends once the caller is back.
        {{{"stall", 3}}, stall_bound, 1600ms, "read: operation timed out"},
        // Without a head the time limit still holds.
        {{{"stall", true}}, stall_bound, 0ms, timed_out},
    };
    for (const auto& [fault, client, away, expected] : cases) {
        SCOPED_TRACE(json::compact(fault));
        cloud.fault("/start", fault);
        const auto reply = read(client, away);
        EXPECT_EQ(reply ? *reply : reply.error().text, expected) << away.count() << " ms away";
        cloud.call("clearFaults");
    }
}

TEST_F(Https, ThePublicCatalogueIsHandedOnWholeAndAsksAsNobody)
{
    must(sign_in());
    const auto url = cloud.url("api.velmoraProducts");
    EXPECT_THAT(must(load_public_product_catalog(url))["data"]["products"].elements(), Not(IsEmpty()));
    EXPECT_EQ(header_names(cloud.requests().back()), "Host User-Agent Accept");

    const auto document = parsed(R"({"success": true, "data": {"products": []}, "notice": "<b>"})");
    cloud.fault("other", {{"json", document}});
    EXPECT_EQ(
        must(load_public_product_catalog(official("/index.php?task=other&task=api%2EvelmoraProducts"))), document);
    EXPECT_EQ(error_of(load_public_product_catalog(official("/index.php?task=API.velmoraProducts"))),
        "The Velmora Products endpoint is invalid.");
}

TEST_F(Https, ThePublicCatalogueSaysWhatWasWrong)
{
    const std::string failed = "Velmora Products request failed · HTTP ";
    const std::string invalid = "Velmora Products returned an invalid catalog response.";
    const std::tuple<int, std::string, std::string> cases[] = {
        {500, R"({"message": "no", "error": {"message": "Down."}})", failed + "500 · Down."},
        {502, " <p>\n Bad\u00a0\tgateway ", failed + "502 · <p> Bad gateway"},
        {502, std::string(279, 'x') + "éé", failed + "502 · " + std::string(279, 'x') + "é"},
        {404, "", failed + "404 · No server error message was returned."},
        {200, R"({"success": "true", "data": {"products": []}})", invalid},
        {200, R"({"success": true, "data": {"products": {}}})", invalid},
        {204, "", "Velmora Products returned invalid JSON: EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& [status, body, expected] : cases) {
        cloud.fault("api.velmoraProducts", {{"status", status}, {"body", body}});
        EXPECT_EQ(error_of(load_public_product_catalog(cloud.url("api.velmoraProducts"))), expected);
    }
}

} // namespace
} // namespace velmora
