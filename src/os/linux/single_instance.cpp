#include "os/single_instance.h"

#include "common/build_settings.h"
#include "common/text.h"
#include "crypto/sha256.h"
#include "os/linux/descriptor.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// The first start on a workspace takes a socket's name, and a later start gives it its command line there: each word
// ends in a zero byte, and one byte back says that it has been acted on.
namespace velmora::os {
namespace {

using namespace std::chrono_literals;

constexpr auto PATIENCE = 30s;

// Failures of accept that leave the next start waiting in the queue. Short of descriptors or memory, the listener lets
// the others free some before it tries again.
struct PassingFailure {
    int code;
    std::chrono::milliseconds pause;
};
constexpr PassingFailure PASSING_FAILURES[] = {
    {EINTR, 0ms},
    {ECONNABORTED, 0ms},
    {EPROTO, 0ms},
    {EMFILE, 50ms},
    {ENFILE, 50ms},
    {ENOBUFS, 50ms},
    {ENOMEM, 50ms},
};

// An abstract socket's name lies in no folder, so neither HOME, the XDG variables nor a writable home decide it: starts
// under su, sudo or ssh see other ones, yet work on the same workspace. Named after the workspace, which need not exist
// yet and may be spelled in several ways.
struct Address {
    sockaddr_un address{.sun_family = AF_UNIX};
    socklen_t size = 0;
};

Address address_of(const Path& workspace)
{
    std::error_code unresolved;
    const auto resolved = std::filesystem::weakly_canonical(workspace, unresolved);
    const auto digest = sha256_hex((unresolved ? workspace : resolved).string()).substr(0, 32);
    const auto name =
        fmt::format("{}.instance-{}-{}", std::string_view(APP_IDENTIFIER).substr(0, 64), getuid(), digest);
    Address address;
    // The leading zero byte makes it abstract; its length, not a terminating zero, ends it.
    const auto length = name.copy(address.address.sun_path + 1, sizeof address.address.sun_path - 1);
    address.size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    return address;
}

Result<Descriptor> open_endpoint()
{
    return Descriptor::from(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

const sockaddr* as_socket_address(const Address& address)
{
    return reinterpret_cast<const sockaddr*>(&address.address);
}

Error another_user()
{
    return fail("another user holds the instance's address");
}

// Anyone may take any abstract name: only a peer of this user may give or take a command line.
Result<> need_own_user(const Descriptor& connection)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    TRY(checked(getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size)));
    if (peer.uid != getuid())
        return another_user();
    return {};
}

Result<> limit_waiting(const Descriptor& connection)
{
    const timeval limit{.tv_sec = PATIENCE.count()};
    return checked(setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit));
}

Result<> send_all(const Descriptor& connection, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto sent = TEMP_FAILURE_RETRY(send(connection.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
        TRY(checked(sent));
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return {};
}

Result<std::string> receive_all(const Descriptor& connection)
{
    TRY(limit_waiting(connection));
    std::string bytes;
    for (std::array<char, 4096> block{};;) {
        const auto received = TEMP_FAILURE_RETRY(recv(connection.get(), block.data(), block.size(), 0));
        TRY(checked(received));
        if (received == 0)
            return bytes;
        bytes.append(block.data(), static_cast<size_t>(received));
    }
}

Result<> hand_over(const Address& address, const CommandLine& command_line)
{
    const auto connection = TRY(open_endpoint());
    TRY(checked(connect(connection.get(), as_socket_address(address), address.size)));
    TRY(need_own_user(connection));
    for (const auto& word : command_line)
        TRY(send_all(connection, word + '\0'));
    TRY(checked(shutdown(connection.get(), SHUT_WR)));

    const auto answer = receive_all(connection);
    // An instance that is only busy will still find the message.
    const bool delivered = answer ? !answer->empty() : answer.error() == os_error(EAGAIN);
    if (!delivered)
        return fail("the running instance has ended");
    return {};
}

class FirstInstance final : public SingleInstance {
public:
    explicit FirstInstance(Descriptor listener)
        : listener_(std::move(listener))
    {
    }

    ~FirstInstance() override { withdraw(); }

    void listen(std::function<void(CommandLine)> on_later_start) override
    {
        on_later_start_ = std::move(on_later_start);
        thread_ = std::jthread([this] { serve_later_starts(); });
    }

    // The name stays taken until the process ends, and a shut down listener refuses every new start.
    void withdraw() override
    {
        withdrawn_ = true;
        shutdown(listener_.get(), SHUT_RDWR); // Ends the thread's wait too.
    }

private:
    // Until the listener is shut down, which no passing failure stands for.
    void serve_later_starts() const
    {
        for (;;) {
            const int accepted = accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                const Descriptor connection(accepted);
                // Still in the queue, which the shutdown leaves: left unanswered, the start takes over later.
                if (withdrawn_)
                    return;
                best_effort(serve(connection));
                continue;
            }
            const auto* failure = std::ranges::find(PASSING_FAILURES, errno, &PassingFailure::code);
            if (failure == std::ranges::end(PASSING_FAILURES))
                return;
            std::this_thread::sleep_for(failure->pause);
        }
    }

    Result<> serve(const Descriptor& connection) const
    {
        TRY(need_own_user(connection));
        const auto message = TRY(receive_all(connection));
        const auto words = split(message, '\0');
        on_later_start_({words.begin(), words.end() - 1});
        return send_all(connection, "!");
    }

    Descriptor listener_;
    std::function<void(CommandLine)> on_later_start_;
    std::atomic<bool> withdrawn_ = false;
    std::jthread thread_;
};

} // namespace

Result<std::unique_ptr<SingleInstance>> SingleInstance::claim(const Path& workspace, const CommandLine& command_line)
{
    const auto address = address_of(workspace);
    auto listener = TRY(open_endpoint());

    // Only one process can take the name. Its holder may not be listening yet, or no longer: one that has withdrawn
    // holds it until its end.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (bind(listener.get(), as_socket_address(address), address.size) != 0) {
        if (errno != EADDRINUSE)
            return os_error();
        const auto handed_over = hand_over(address, command_line);
        if (handed_over)
            return nullptr;
        // Waiting would not make another user's listener ours.
        if (handed_over.error() == another_user() || std::chrono::steady_clock::now() > deadline)
            return handed_over.error();
        std::this_thread::sleep_for(10ms);
    }
    TRY(checked(::listen(listener.get(), SOMAXCONN)));
    return std::make_unique<FirstInstance>(std::move(listener));
}

} // namespace velmora::os
