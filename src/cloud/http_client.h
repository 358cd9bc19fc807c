#pragma once

#include "common/bytes.h"
#include "common/url.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace velmora {

// How long an exchange waits for the network.
struct Patience {
    static constexpr uint64_t STALL_RATE = KIB; // Bytes a second.

    // Until the head of the final answer is in, every redirect included; without a stall bound also the whole body.
    std::chrono::milliseconds timeout;
    // Set for a body that may rightly take longer than any clock allows, such as a large file on a slow line: it then
    // goes on as long as it keeps coming, and ends only once less than STALL_RATE has come in for this long.
    std::chrono::milliseconds stall{};
};

struct ClientProfile {
    Patience patience;
    std::string_view agent_version; // The User-Agent is "VelmoraPlatform/" and this.
    std::string_view name;          // "Cannot create <name> client: <cause>"
};

struct HttpHeader {
    std::string name;
    std::string value;
};

using HttpHeaders = std::vector<HttpHeader>;

struct HttpRequest {
    Url url; // From validate_cloud_url.
    HttpHeaders headers;
    std::optional<std::string> json_body; // Makes the GET a POST.
};

struct HttpHead {
    uint16_t status = 0;
    std::optional<uint64_t> content_length;

    bool is_success() const { return status >= 200 && status <= 299; }
};

// One HTTPS exchange: send, then read. It blocks the calling thread. Each error is the bare cause.
class HttpClient {
public:
    static constexpr uint64_t MAX_TEXT_SIZE = 64 * MIB;

    // A stop request fails the step in progress, also on a connection that has stalled.
    static Result<HttpClient> create(const ClientProfile& profile, std::stop_token stop = {});

    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    ~HttpClient();

    // Returns when the head of the final answer is in. Redirects are followed to HTTPS only, and a request with a body
    // or an Authorization header, which carries a password or a token, never leaves the official domain.
    Result<HttpHead> send(HttpRequest request);

    // What has arrived once 1 MiB has gathered, 50 ms have passed or the body has ended. Valid until the next call;
    // empty after the end.
    Result<ByteView> read_chunk();

    // The rest of the body, with U+FFFD for what is not UTF-8.
    Result<std::string> read_text();

private:
    class Connection;

    explicit HttpClient(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection_;
};

} // namespace velmora
