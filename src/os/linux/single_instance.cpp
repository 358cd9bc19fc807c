#include "os/single_instance.h"

#include "common/build_settings.h"
#include "common/text.h"
#include "crypto/random.h"
#include "crypto/sha256.h"
#include "os/linux/descriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// The first start on a workspace holds a lock file that only its user can reach, and listens at a socket name that is
// new for each run and written into that file. A later start that finds the lock held reads the name and gives its
// command line there: each word ends in a zero byte, and one byte back says that it has been acted on. Where no such
// file can be had, or the name cannot be written into it, the first start takes a name that follows from the user and
// the workspace alone.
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
// under su, sudo or ssh see other ones, yet work on the same workspace.
struct Address {
    sockaddr_un address{.sun_family = AF_UNIX};
    socklen_t size = 0;
};

Address address_named(std::string_view name)
{
    Address address;
    // The leading zero byte makes it abstract; its length, not a terminating zero, ends it.
    const auto length = name.copy(address.address.sun_path + 1, sizeof address.address.sun_path - 1);
    address.size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    return address;
}

std::string_view name_of(const Address& address)
{
    return {address.address.sun_path + 1, address.size - offsetof(sockaddr_un, sun_path) - 1};
}

std::string name_of_instance(std::string_view tail)
{
    return fmt::format("{}.instance-{}-{}", std::string_view(APP_IDENTIFIER).substr(0, 64), getuid(), tail);
}

// The workspace need not exist yet, and may be spelled in several ways.
std::string digest_of(const Path& workspace)
{
    std::error_code unresolved;
    const auto resolved = std::filesystem::weakly_canonical(workspace, unresolved);
    return sha256_hex((unresolved ? workspace : resolved).string()).substr(0, 32);
}

// Any user who knows the workspace knows this one, and may take it first.
Address fixed_address(const Path& workspace)
{
    return address_named(name_of_instance(digest_of(workspace)));
}

// Nobody can have taken it before this run made it.
Address fresh_address()
{
    return address_named(name_of_instance(random_hex(16)));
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
Result<bool> is_own_user(const Descriptor& connection)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    TRY(checked(getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size)));
    return peer.uid == getuid();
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

// Met at a name, a process of another user is no failure to reach it: whether to wait for the name to change is the
// caller's to decide.
enum class Meeting { HandedOver, AnotherUser };

Result<Meeting> hand_over(const Address& address, const CommandLine& command_line)
{
    const auto connection = TRY(open_endpoint());
    TRY(checked(connect(connection.get(), as_socket_address(address), address.size)));
    if (!TRY(is_own_user(connection)))
        return Meeting::AnotherUser;
    for (const auto& word : command_line)
        TRY(send_all(connection, word + '\0'));
    TRY(checked(shutdown(connection.get(), SHUT_WR)));

    const auto answer = receive_all(connection);
    // An instance that is only busy will still find the message.
    const bool delivered = answer ? !answer->empty() : answer.error() == os_error(EAGAIN);
    if (!delivered)
        return fail("the running instance has ended");
    return Meeting::HandedOver;
}

Result<Descriptor> listen_at(const Address& address)
{
    auto listener = TRY(open_endpoint());
    TRY(checked(bind(listener.get(), as_socket_address(address), address.size)));
    TRY(checked(::listen(listener.get(), SOMAXCONN)));
    return listener;
}

// Abstract names are seen only in one network namespace, whereas a lock is seen by every process that reaches its file,
// on a home shared over the network or from another namespace too: each has its own lock.
uint64_t network_namespace()
{
    struct stat status{};
    return stat("/proc/self/ns/net", &status) == 0 ? status.st_ino : 0;
}

// In a folder that no other user can change, and owner only: nobody else can take it, hold it or write in it.
Result<Descriptor> open_lock(const Path& folder, const Path& workspace)
{
    const auto place = TRY(open_folder_others_cannot_change(folder));
    const auto name = fmt::format("instance-{}-{}.lock", digest_of(workspace), network_namespace());
    auto lock =
        TRY(Descriptor::from(openat(place.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)));
    struct stat status{};
    TRY(checked(fstat(lock.get(), &status)));
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid())
        return os_error(EACCES);
    return lock;
}

// False while another process holds it.
Result<bool> take(const Descriptor& lock)
{
    if (TEMP_FAILURE_RETRY(flock(lock.get(), LOCK_EX | LOCK_NB)) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    return os_error();
}

// Over the name of the earlier run, which has the same length, so that a full disk need not keep it out.
Result<> announce(const Descriptor& lock, const Address& address)
{
    const auto name = name_of(address);
    const auto written = TEMP_FAILURE_RETRY(pwrite(lock.get(), name.data(), name.size(), 0));
    TRY(checked(written));
    // Only a full disk writes less.
    if (static_cast<size_t>(written) != name.size())
        return os_error(ENOSPC);
    return checked(ftruncate(lock.get(), static_cast<off_t>(name.size())));
}

// While its holder writes the name of this run, the file may still hold an earlier run's, which anyone may have taken
// since, or part of it. Empty, it says that the holder could not write it and listens at the fixed name.
Result<Meeting> hand_over_to_holder(const Descriptor& lock, const Address& fixed, const CommandLine& command_line)
{
    std::array<char, sizeof sockaddr_un::sun_path - 1> name{};
    const auto length = TEMP_FAILURE_RETRY(pread(lock.get(), name.data(), name.size(), 0));
    TRY(checked(length));
    if (length == 0)
        return hand_over(fixed, command_line);
    return hand_over(address_named({name.data(), static_cast<size_t>(length)}), command_line);
}

class FirstInstance final : public SingleInstance {
public:
    FirstInstance(Descriptor listener, Descriptor lock)
        : listener_(std::move(listener))
        , lock_(std::move(lock))
    {
    }

    ~FirstInstance() override { withdraw(); }

    void listen(std::function<void(CommandLine)> on_later_start) override
    {
        on_later_start_ = std::move(on_later_start);
        thread_ = std::jthread([this] { serve_later_starts(); });
    }

    // The lock, or the name, stays taken until the process ends, and a shut down listener refuses every new start.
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
        if (!TRY(is_own_user(connection)))
            return another_user();
        const auto message = TRY(receive_all(connection));
        const auto words = split(message, '\0');
        on_later_start_({words.begin(), words.end() - 1});
        return send_all(connection, "!");
    }

    Descriptor listener_;
    Descriptor lock_; // None where no lock could be had.
    std::function<void(CommandLine)> on_later_start_;
    std::atomic<bool> withdrawn_ = false;
    std::jthread thread_;
};

// A lock that this start holds goes with the instance.
Result<std::unique_ptr<SingleInstance>> claim_fixed_name(
    const Address& address, const CommandLine& command_line, Descriptor lock = Descriptor())
{
    auto listener = TRY(open_endpoint());

    // Only one process can take the name. Its holder may not be listening yet, or no longer: one that has withdrawn
    // holds it until its end.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (bind(listener.get(), as_socket_address(address), address.size) != 0) {
        if (errno != EADDRINUSE)
            return os_error();
        const auto met = hand_over(address, command_line);
        if (met && *met == Meeting::HandedOver)
            return nullptr;
        // Waiting would not make another user's listener ours.
        if (met)
            return another_user();
        if (std::chrono::steady_clock::now() > deadline)
            return met.error();
        std::this_thread::sleep_for(10ms);
    }
    TRY(checked(::listen(listener.get(), SOMAXCONN)));
    return std::make_unique<FirstInstance>(std::move(listener), std::move(lock));
}

Result<std::unique_ptr<SingleInstance>> claim_lock(
    Descriptor lock, const Address& fixed, const CommandLine& command_line)
{
    // Its holder may not be listening yet, or no longer: one that has withdrawn holds it until its end.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        const auto taken = take(lock);
        // A file system that keeps no locks, as some network homes, leaves every start the fixed name.
        if (!taken)
            return claim_fixed_name(fixed, command_line);
        if (*taken)
            break;
        const auto met = hand_over_to_holder(lock, fixed, command_line);
        if (met && *met == Meeting::HandedOver)
            return nullptr;
        if (std::chrono::steady_clock::now() > deadline)
            return met ? another_user() : met.error();
        std::this_thread::sleep_for(10ms);
    }
    // One that could hold no lock, such as an earlier build, listens at the fixed name.
    if (const auto met = hand_over(fixed, command_line); met && *met == Meeting::HandedOver)
        return nullptr;
    const auto address = fresh_address();
    auto listener = TRY(listen_at(address));
    if (announce(lock, address))
        return std::make_unique<FirstInstance>(std::move(listener), std::move(lock));
    // Held still, the lock keeps later starts from taking it, and the empty file sends them to the fixed name.
    TRY(checked(ftruncate(lock.get(), 0)));
    return claim_fixed_name(fixed, command_line, std::move(lock));
}

} // namespace

Result<std::unique_ptr<SingleInstance>> SingleInstance::claim(
    const Path& workspace, const Result<Path>& lock_folder, const CommandLine& command_line)
{
    const auto fixed = fixed_address(workspace);
    auto lock = lock_folder ? open_lock(*lock_folder, workspace) : Result<Descriptor>(lock_folder.error());
    if (!lock)
        return claim_fixed_name(fixed, command_line);
    return claim_lock(std::move(*lock), fixed, command_line);
}

} // namespace velmora::os
