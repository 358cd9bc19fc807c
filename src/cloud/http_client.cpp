#include "cloud/http_client.h"

#include "cloud/redirect.h"
#include "common/handle.h"
#include "common/text.h"
#include "os/folders.h"

#include <curl/curl.h>

#include <algorithm>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using HeaderList = Handle<curl_slist, curl_slist_free_all>;

constexpr int MAX_REDIRECTS = 10;
constexpr size_t CHUNK_SIZE = MIB;
constexpr auto CHUNK_INTERVAL = 50ms;
// The longest wait before a stop request is noticed.
constexpr auto POLL_INTERVAL = 25ms;

Result<> check(CURLcode code)
{
    if (code != CURLE_OK)
        return fail("{}", curl_easy_strerror(code));
    return {};
}

constexpr std::string_view REDACTED = "[REDACTED]";

bool is_address(std::string_view word)
{
    return word.contains("://") || word.contains('@');
}

// Each word that holds an address, in place, the blanks around it kept.
std::string without_address_words(std::string_view text)
{
    std::string kept;
    size_t copied = 0;
    for (const auto word : split_words(text)) {
        if (!is_address(word))
            continue;
        const auto at = static_cast<size_t>(word.data() - text.data());
        kept.append(text.substr(copied, at - copied)).append(REDACTED);
        copied = at + word.size();
    }
    return kept.append(text.substr(copied));
}

// libcurl quotes a proxy as it was given, with the user name and the password, which may hold blanks and quotes of
// their own. So the whole span goes: from the first quote that opens a word to the last that closes one, or to the
// end where libcurl has cut a long text to fit its buffer: its closing quote is gone then, and one of the password's
// may look like it.
std::string without_addresses(std::string_view reason)
{
    const auto is_letter_at = [&](size_t at) { return at < reason.size() && is_ascii_alphanumeric(reason[at]); };
    const auto opens = [&](size_t at) { return reason[at] == '\'' && (at == 0 || !is_letter_at(at - 1)); };
    const auto closes = [&](size_t at) { return reason[at] == '\'' && !is_letter_at(at + 1); };

    size_t first = 0;
    while (first < reason.size() && !opens(first))
        ++first;
    if (first == reason.size())
        return without_address_words(reason);
    size_t end = reason.size();
    if (reason.size() < CURL_ERROR_SIZE - 1) {
        size_t last = reason.size() - 1;
        while (last > first && !closes(last))
            --last;
        if (last > first)
            end = last + 1;
    }
    return fmt::format(
        "{}{}{}", without_address_words(reason.substr(0, first)), REDACTED, without_address_words(reason.substr(end)));
}

Result<> append(HeaderList& list, const std::string& line)
{
    auto* const first = curl_slist_append(list.get(), line.c_str());
    if (!first)
        return check(CURLE_OUT_OF_MEMORY);
    if (!list)
        list.reset(first);
    return {};
}

// libcurl sends a value as it stands, so a line break in it would begin a header of the sender's choosing.
Result<HeaderList> header_list(const HttpRequest& request)
{
    HeaderList list;
    for (const auto& [name, value] : request.headers) {
        if (std::ranges::any_of(value, [](char c) { return is_ascii_control(c) && c != '\t'; }))
            return fail("a request header holds a control character");
        // To libcurl "Name:" removes a header and "Name;" sends it empty.
        TRY(append(list, is_blank(value) ? name + ";" : fmt::format("{}: {}", name, value)));
    }
    if (request.json_body)
        TRY(append(list, "Content-Type: application/json"));
    return list;
}

} // namespace

// Drives libcurl from the calling thread, only as far as the caller has asked for.
class HttpClient::Connection {
public:
    Connection(Patience patience, std::stop_token stop)
        : patience_(patience)
        , stop_(std::move(stop))
    {
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ~Connection() { detach(); }

    Result<> configure(const std::string& user_agent)
    {
        if (!multi_ || !easy_)
            return check(CURLE_FAILED_INIT);
        TRY(set(CURLOPT_ERRORBUFFER, reason_));
        TRY(set(CURLOPT_USERAGENT, user_agent.c_str()));
        TRY(set(CURLOPT_PROTOCOLS_STR, "https"));
        TRY(set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1}));
        TRY(set(CURLOPT_SSLVERSION, long{CURL_SSLVERSION_TLSv1_2}));
        TRY(set(CURLOPT_PATH_AS_IS, 1L));
        TRY(set(CURLOPT_NOSIGNAL, 1L));
        // Without it, giving up waits for a name server that does not answer.
        TRY(set(CURLOPT_QUICK_EXIT, 1L));
        TRY(set(CURLOPT_BUFFERSIZE, long{256 * KIB}));
        TRY(set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
        TRY(set(CURLOPT_HEADERFUNCTION, on_header_line));
        TRY(set(CURLOPT_HEADERDATA, this));
        TRY(set(CURLOPT_WRITEFUNCTION, on_body_bytes));
        TRY(set(CURLOPT_WRITEDATA, this));
        return choose_authorities();
    }

    void start_clock() { deadline_ = Clock::now() + patience_.timeout; }

    // Abandons the answer to an earlier request.
    Result<> request(const HttpRequest& request, HeaderList headers)
    {
        detach();
        headers_ = std::move(headers);
        has_head_ = false;
        received_ = counted_ = 0;
        outcome_.reset();
        gathered_.clear();
        reason_[0] = '\0';

        TRY(set(CURLOPT_URL, request.url.text().c_str()));
        TRY(set(CURLOPT_HTTPHEADER, headers_.get()));
        TRY(request.json_body ? set(CURLOPT_COPYPOSTFIELDS, request.json_body->c_str()) : set(CURLOPT_HTTPGET, 1L));
        if (curl_multi_add_handle(multi_.get(), easy_.get()) != CURLM_OK)
            return check(CURLE_FAILED_INIT);

        TRY(run_until([&] { return has_head_; }));
        if (has_head_)
            return {};
        return *outcome_ != CURLE_OK ? failure() : check(CURLE_GOT_NOTHING);
    }

    HttpHead head() const
    {
        curl_off_t length = -1;
        curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return {status(), length < 0 ? std::nullopt : std::optional(static_cast<uint64_t>(length))};
    }

    std::optional<std::string> location() const
    {
        curl_header* header = nullptr;
        if (curl_easy_header(easy_.get(), "Location", 0, CURLH_HEADER, -1, &header) != CURLHE_OK)
            return std::nullopt;
        return header->value;
    }

    Result<ByteView> read_chunk()
    {
        const auto due = Clock::now() + CHUNK_INTERVAL;
        TRY(run_until([&] { return gathered_.size() >= CHUNK_SIZE || (!gathered_.empty() && Clock::now() >= due); }));
        // What arrived before a connection broke is handed on first.
        if (gathered_.empty() && *outcome_ != CURLE_OK)
            return failure();
        chunk_.clear();
        chunk_.swap(gathered_);
        return bytes_of(chunk_);
    }

private:
    template <typename Value>
    Result<> set(CURLoption option, Value value)
    {
        return check(curl_easy_setopt(easy_.get(), option, value));
    }

    // libcurl does not read the variable by itself, and would go on trusting the system's folder beside the file.
    Result<> choose_authorities()
    {
        const auto file = os::environment_variable("SSL_CERT_FILE");
        if (!file)
            return {};
        TRY(set(CURLOPT_CAINFO, file->c_str()));
        return set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }

    // How the exchange failed, in libcurl's words, which say more than its code: which host, which certificate.
    Error failure() const
    {
        const std::string_view reason = reason_;
        return fail("{}", without_addresses(reason.empty() ? curl_easy_strerror(*outcome_) : reason));
    }

    uint16_t status() const
    {
        long code = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
        return static_cast<uint16_t>(code);
    }

    void detach() { curl_multi_remove_handle(multi_.get(), easy_.get()); }

    // Also returns when the exchange has ended, well or badly.
    Result<> run_until(const auto& is_enough)
    {
        // libcurl reads only in here: what came while the caller was away waits in the socket, and that time is no
        // stall.
        if (has_head_)
            counted_at_ += Clock::now() - returned_at_;
        while (!stop_.stop_requested()) {
            if (outcome_ || is_enough()) {
                returned_at_ = Clock::now();
                return {};
            }
            // A stall reads as a time-out, which is what it is to the customer.
            if (is_overdue())
                return fail("operation timed out");
            TRY(advance());
        }
        return fail("operation stopped");
    }

    // Until the head is in the clock decides; a body with a stall bound then ends only once too little of it comes.
    bool is_overdue()
    {
        const auto now = Clock::now();
        if (!has_head_ || patience_.stall == 0ms)
            return now >= deadline_;
        const auto enough = Patience::STALL_RATE * static_cast<uint64_t>(patience_.stall.count()) / 1000;
        if (received_ - counted_ >= enough) {
            counted_ = received_;
            counted_at_ = now;
        }
        return now - counted_at_ >= patience_.stall;
    }

    Result<> advance()
    {
        int running = 0;
        auto code = curl_multi_poll(multi_.get(), nullptr, 0, POLL_INTERVAL.count(), nullptr);
        if (code == CURLM_OK)
            code = curl_multi_perform(multi_.get(), &running);
        if (code != CURLM_OK)
            return fail("{}", curl_multi_strerror(code));
        int queued = 0;
        if (const auto* message = curl_multi_info_read(multi_.get(), &queued))
            outcome_ = message->data.result;
        return {};
    }

    static size_t on_header_line(char* line, size_t, size_t size, void* self)
    {
        auto& connection = *static_cast<Connection*>(self);
        // An empty line also ends an interim (1xx) head.
        if (is_blank({line, size}) && connection.status() >= 200) {
            connection.has_head_ = true;
            connection.counted_at_ = connection.returned_at_ = Clock::now();
        }
        return size;
    }

    static size_t on_body_bytes(char* bytes, size_t, size_t size, void* self)
    {
        auto& connection = *static_cast<Connection*>(self);
        connection.gathered_.append(bytes, size);
        connection.received_ += size;
        return size;
    }

    Patience patience_;
    std::stop_token stop_;
    Clock::time_point deadline_;
    bool has_head_ = false;
    // Bytes of the body: all, and those counted when the stall bound last saw enough of them come in.
    uint64_t received_ = 0;
    uint64_t counted_ = 0;
    Clock::time_point counted_at_;
    Clock::time_point returned_at_;
    std::optional<CURLcode> outcome_;
    std::string gathered_;
    std::string chunk_;
    HeaderList headers_;
    char reason_[CURL_ERROR_SIZE] = {};
    Handle<CURLM, curl_multi_cleanup> multi_{curl_multi_init()};
    Handle<CURL, curl_easy_cleanup> easy_{curl_easy_init()};
};

HttpClient::HttpClient(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection))
{
}

HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::create(const ClientProfile& profile, std::stop_token stop)
{
    static const CURLcode library = curl_global_init(CURL_GLOBAL_DEFAULT);
    auto connection = std::make_unique<Connection>(profile.patience, std::move(stop));
    const auto user_agent = fmt::format("VelmoraPlatform/{}", profile.agent_version);
    TRY((library == CURLE_OK ? connection->configure(user_agent) : check(library))
            .context("Cannot create {} client", profile.name));
    return HttpClient(std::move(connection));
}

Result<HttpHead> HttpClient::send(HttpRequest request)
{
    // Names the caller's URL: where a redirect leads may hold a secret of the server's.
    const auto no_answer = fmt::format("error sending request for url ({})", request.url.text());
    connection_->start_clock();
    for (int redirects = 0; redirects <= MAX_REDIRECTS; ++redirects) {
        auto headers = TRY(header_list(request));
        TRY(connection_->request(request, std::move(headers)).context("{}", no_answer));
        const auto head = connection_->head();
        const auto location = connection_->location();
        if (!is_redirect(head.status) || !location)
            return head;
        TRY(follow_redirect(request, head.status, *location).context("{}", no_answer));
    }
    return fail("{}: more than {} redirects", no_answer, MAX_REDIRECTS);
}

Result<ByteView> HttpClient::read_chunk()
{
    return connection_->read_chunk();
}

Result<std::string> HttpClient::read_text()
{
    std::string body;
    for (;;) {
        const auto chunk = TRY(read_chunk());
        if (chunk.empty())
            return to_utf8_lossy(body);
        if (body.size() + chunk.size() > MAX_TEXT_SIZE)
            return fail("the answer is larger than {} MiB", MAX_TEXT_SIZE / MIB);
        body.append(text_of(chunk));
    }
}

} // namespace velmora
