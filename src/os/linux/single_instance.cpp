#include "os/single_instance.h"

#include "common/build_settings.h"
#include "common/text.h"
#include "crypto/sha256.h"
#include "os/files.h"
#include "os/folders.h"
#include "os/linux/descriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// A lock file says who is first on a workspace, and a socket beside it carries a later start's command line: each word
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

// Starts under su, sudo or ssh see other XDG variables than the desktop's, XDG_RUNTIME_DIR most of all, yet work on the
// same workspace. Only HOME, which every way of becoming the user sets alike, places the folder.
Result<Descriptor> open_meeting_folder()
{
    const auto folder = TRY(home_folder()) / ".cache" / APP_IDENTIFIER;
    TRY(make_private_folder(folder));
    return Descriptor::from(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

struct MeetingPlace {
    Descriptor folder;
    std::string lock;
    std::string socket;
};

// Named after the workspace, which need not exist yet and may be spelled in several ways.
Result<MeetingPlace> find_meeting_place(const Path& workspace)
{
    auto folder = TRY(open_meeting_folder());
    std::error_code unresolved;
    const auto resolved = std::filesystem::weakly_canonical(workspace, unresolved);
    const auto name = "instance-" + sha256_hex((unresolved ? workspace : resolved).string()).substr(0, 16);
    return MeetingPlace{std::move(folder), name + ".lock", name + ".socket"};
}

// `attach` is bind or connect. The way through /proc keeps any folder within the 107 bytes of a socket's address.
Result<Descriptor> open_socket(const MeetingPlace& place, int (*attach)(int, const sockaddr*, socklen_t))
{
    sockaddr_un address{.sun_family = AF_UNIX};
    fmt::format("/proc/self/fd/{}/{}", place.folder.get(), place.socket)
        .copy(address.sun_path, sizeof address.sun_path - 1);
    auto endpoint = TRY(Descriptor::from(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)));
    TRY(checked(attach(endpoint.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address)));
    return endpoint;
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

Result<> hand_over(const MeetingPlace& place, const CommandLine& command_line)
{
    const auto connection = TRY(open_socket(place, connect));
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
    FirstInstance(MeetingPlace place, Descriptor lock, Descriptor listener)
        : place_(std::move(place))
        , lock_(std::move(lock))
        , listener_(std::move(listener))
    {
    }

    ~FirstInstance() override { withdraw(); }

    void listen(std::function<void(CommandLine)> on_later_start) override
    {
        on_later_start_ = std::move(on_later_start);
        thread_ = std::jthread([this] { serve_later_starts(); });
    }

    void withdraw() override
    {
        withdrawn_ = true;
        remove_socket();
        shutdown(listener_.get(), SHUT_RDWR); // Ends the thread's wait.
    }

private:
    // The lock file stays: a start may have it open already, waiting for the lock.
    void remove_socket() const { unlinkat(place_.folder.get(), place_.socket.c_str(), 0); }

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
        const auto message = TRY(receive_all(connection));
        const auto words = split(message, '\0');
        on_later_start_({words.begin(), words.end() - 1});
        return send_all(connection, "!");
    }

    MeetingPlace place_;
    Descriptor lock_;
    Descriptor listener_;
    std::function<void(CommandLine)> on_later_start_;
    std::atomic<bool> withdrawn_ = false;
    std::jthread thread_;
};

Result<std::unique_ptr<SingleInstance>> become_first(MeetingPlace place, Descriptor lock)
{
    unlinkat(place.folder.get(), place.socket.c_str(), 0); // One that was killed leaves its socket behind.
    auto listener = TRY(open_socket(place, bind));
    TRY(checked(::listen(listener.get(), SOMAXCONN)));
    return std::make_unique<FirstInstance>(std::move(place), std::move(lock), std::move(listener));
}

} // namespace

Result<std::unique_ptr<SingleInstance>> SingleInstance::claim(const Path& workspace, const CommandLine& command_line)
{
    auto place = TRY(find_meeting_place(workspace));
    auto lock = TRY(Descriptor::from(
        openat(place.folder.get(), place.lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)));

    // The lock's holder may not be listening yet, or no longer.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return os_error();
        const auto handed_over = hand_over(place, command_line);
        if (handed_over)
            return nullptr;
        if (std::chrono::steady_clock::now() > deadline)
            return handed_over.error();
        std::this_thread::sleep_for(10ms);
    }
    return become_first(std::move(place), std::move(lock));
}

} // namespace velmora::os
