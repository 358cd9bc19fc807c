#include "os/single_instance.h"

#include "common/build_settings.h"
#include "common/text.h"
#include "crypto/random.h"
#include "crypto/sha256.h"
#include "os/linux/descriptor.h"
#include "os/linux/key_stores.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <variant>

// The first start on a workspace holds lock files that only its user can reach, and listens at a socket name that is
// new for each run and written into those files. A later start that finds a lock held reads the name and gives its
// command line there: each word ends in a zero byte, and one byte back says that it has been acted on. The instance
// also listens at a name that follows from the user and the workspace alone, where it can: there it meets the starts
// that can hold none of its locks.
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
    return sha256_hex(resolve_as_far_as_there(workspace).string()).substr(0, 32);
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

Result<Descriptor> open_endpoint(int flags = 0)
{
    return Descriptor::from(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0));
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
    TRY(checked(setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit)));
    return checked(setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit));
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

// Waits for nobody but an instance of this user, and for that only as long as the patience lasts.
Result<Meeting> hand_over(const Address& address, const CommandLine& command_line)
{
    // Another user may listen at the name and keep its queue full, where a blocking connect would wait for ever. An
    // instance of ours takes every start in, so a full queue is theirs.
    const auto connection = TRY(open_endpoint(SOCK_NONBLOCK));
    if (connect(connection.get(), as_socket_address(address), address.size) != 0)
        return errno == EAGAIN ? Result<Meeting>(Meeting::AnotherUser) : os_error();
    if (!TRY(is_own_user(connection)))
        return Meeting::AnotherUser;
    TRY(checked(fcntl(connection.get(), F_SETFL, 0)));
    TRY(limit_waiting(connection));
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
// from another namespace too: each has its own lock.
uint64_t network_namespace()
{
    struct stat status{};
    return stat("/proc/self/ns/net", &status) == 0 ? status.st_ino : 0;
}

// Tells this computer from others without telling its machine id, which is confidential. Once, as every try asks.
const std::string& computer()
{
    static const auto tag = [] {
        if (const auto key = machine_key("single instance"))
            return to_hex(key->bytes().first(8));
        std::array<char, HOST_NAME_MAX + 1> name{};
        gethostname(name.data(), name.size() - 1);
        return sha256_hex(name.data()).substr(0, 16);
    }();
    return tag;
}

// Computers that share a home on the network each have their own.
std::string lock_name(const Path& workspace, const LockFolder& folder)
{
    if (!folder.shared)
        return fmt::format("instance-{}-{}.lock", digest_of(workspace), network_namespace());
    return fmt::format("instance-{}-{}-{}.lock", digest_of(workspace), computer(), network_namespace());
}

struct Lock {
    Descriptor file;
    // A view of the folder that cannot be written, such as a namespace's read-only one, still shows a lock that is
    // held, and holds it.
    bool writable = false;
};

// In a folder that no other user can change, and owner only: nobody else can take it, hold it or write in it.
Result<Lock> open_lock(const LockFolder& folder, const Path& workspace, bool create)
{
    const auto place = TRY(open_folder_others_cannot_change(folder.path, create ? Missing::Make : Missing::Leave));
    const auto name = lock_name(workspace, folder);
    // Without O_NONBLOCK, opening a pipe for reading waits for its other end.
    constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int opened = openat(place.get(), name.c_str(), O_RDWR | FLAGS | (create ? O_CREAT : 0), 0600);
    const bool writable = opened >= 0;
    if (!writable && (errno == EROFS || errno == EACCES || errno == ENOENT))
        opened = openat(place.get(), name.c_str(), O_RDONLY | FLAGS);
    auto lock = TRY(Descriptor::from(opened));
    struct stat status{};
    TRY(checked(fstat(lock.get(), &status)));
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid())
        return os_error(EACCES);
    return Lock{std::move(lock), writable};
}

// Every lock there is, and one made in the first folder that takes it, where none there could be written.
std::vector<Lock> open_locks(std::span<const LockFolder> folders, const Path& workspace)
{
    std::vector<Lock> locks;
    for (const auto& folder : folders) {
        const bool create = std::ranges::none_of(locks, &Lock::writable);
        if (auto lock = open_lock(folder, workspace, create))
            locks.push_back(std::move(*lock));
    }
    return locks;
}

// False while another process holds it.
Result<bool> take(const Lock& lock)
{
    if (TEMP_FAILURE_RETRY(flock(lock.file.get(), LOCK_EX | LOCK_NB)) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    return os_error();
}

void let_go(std::span<const Lock> locks)
{
    for (const auto& lock : locks)
        flock(lock.file.get(), LOCK_UN);
}

// Over the name of the earlier run, which has the same length, so that a full disk need not keep it out.
Result<> announce(const Lock& lock, const Address& address)
{
    const auto name = name_of(address);
    const auto written = TEMP_FAILURE_RETRY(pwrite(lock.file.get(), name.data(), name.size(), 0));
    TRY(checked(written));
    // Only a full disk writes less.
    if (static_cast<size_t>(written) != name.size())
        return os_error(ENOSPC);
    return checked(ftruncate(lock.file.get(), static_cast<off_t>(name.size())));
}

// The holder's name is in its writable locks, once it has written it. Till then a file may still hold an earlier run's
// name, which anyone may have taken since, or part of it, or nothing. A holder that could write its name nowhere may be
// met at the fixed name.
Result<Meeting> hand_over_to_holder(std::span<const Lock> locks, const Address& fixed, const CommandLine& command_line)
{
    std::optional<Result<Meeting>> first;
    const auto meets = [&](const Address& address) {
        auto met = hand_over(address, command_line);
        const bool handed_over = met && *met == Meeting::HandedOver;
        if (!first)
            first = std::move(met);
        return handed_over;
    };
    for (const auto& lock : locks) {
        std::array<char, sizeof sockaddr_un::sun_path - 1> name{};
        const auto length = TEMP_FAILURE_RETRY(pread(lock.file.get(), name.data(), name.size(), 0));
        if (length > 0 && meets(address_named({name.data(), static_cast<size_t>(length)})))
            return Meeting::HandedOver;
    }
    if (meets(fixed))
        return Meeting::HandedOver;
    return std::move(*first);
}

class FirstInstance final : public SingleInstance {
public:
    FirstInstance(std::vector<Descriptor> listeners, std::vector<Lock> locks)
        : listeners_(std::move(listeners))
        , locks_(std::move(locks))
    {
    }

    ~FirstInstance() override { withdraw(); }

    void listen(std::function<void(CommandLine)> on_later_start) override
    {
        on_later_start_ = std::move(on_later_start);
        thread_ = std::jthread([this] { serve_later_starts(); });
    }

    // The locks, and the names, stay taken until the process ends, and a shut down listener refuses every new start.
    void withdraw() override
    {
        withdrawn_ = true;
        for (const auto& listener : listeners_)
            shutdown(listener.get(), SHUT_RDWR); // Ends the thread's wait too.
    }

private:
    // Until a listener is shut down, which no passing failure stands for.
    void serve_later_starts() const
    {
        std::vector<pollfd> waits(listeners_.size());
        std::ranges::transform(listeners_, waits.begin(),
            [](const Descriptor& listener) { return pollfd{.fd = listener.get(), .events = POLLIN}; });
        for (;;) {
            if (poll(waits.data(), waits.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            for (const auto& wait : waits) {
                if (wait.revents != 0 && !serve_one(wait.fd))
                    return;
            }
        }
    }

    // False once the listener is shut down.
    bool serve_one(int listener) const
    {
        const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) {
            const Descriptor connection(accepted);
            // Still in the queue, which the shutdown leaves: left unanswered, the start takes over later.
            if (withdrawn_)
                return false;
            best_effort(serve(connection));
            return true;
        }
        const auto* failure = std::ranges::find(PASSING_FAILURES, errno, &PassingFailure::code);
        if (failure == std::ranges::end(PASSING_FAILURES))
            return false;
        std::this_thread::sleep_for(failure->pause);
        return true;
    }

    Result<> serve(const Descriptor& connection) const
    {
        if (!TRY(is_own_user(connection)))
            return another_user();
        TRY(limit_waiting(connection));
        const auto message = TRY(receive_all(connection));
        const auto words = split(message, '\0');
        on_later_start_({words.begin(), words.end() - 1});
        return send_all(connection, "!");
    }

    std::vector<Descriptor> listeners_;
    std::vector<Lock> locks_; // None where no lock could be had.
    std::function<void(CommandLine)> on_later_start_;
    std::atomic<bool> withdrawn_ = false;
    std::jthread thread_;
};

using Claimed = std::unique_ptr<SingleInstance>; // Null once the start has handed over.
// Why another try may go better: the holder may not be listening yet, or no longer, as one that has withdrawn holds its
// lock and its names until its end.
struct Again {
    Error why;
};
using Try = std::variant<Claimed, Again>;

// Only one process can take the name. A failure for good is another user's listener there, which waiting would not
// make ours.
Result<Try> try_fixed_name(const Address& fixed, const CommandLine& command_line)
{
    auto listener = TRY(open_endpoint());
    if (bind(listener.get(), as_socket_address(fixed), fixed.size) != 0) {
        if (errno != EADDRINUSE)
            return os_error();
        const auto met = hand_over(fixed, command_line);
        if (!met)
            return Again{met.error()};
        if (*met == Meeting::AnotherUser)
            return another_user();
        return Claimed();
    }
    TRY(checked(::listen(listener.get(), SOMAXCONN)));
    std::vector<Descriptor> listeners;
    listeners.push_back(std::move(listener));
    return Claimed(std::make_unique<FirstInstance>(std::move(listeners), std::vector<Lock>()));
}

// Holding every lock, the start is the instance, unless one that could hold none of them has the fixed name.
Result<Try> become_instance(std::vector<Lock> locks, const Address& fixed, const CommandLine& command_line)
{
    std::vector<Descriptor> listeners;
    auto at_fixed = TRY(open_endpoint());
    if (bind(at_fixed.get(), as_socket_address(fixed), fixed.size) == 0) {
        TRY(checked(::listen(at_fixed.get(), SOMAXCONN)));
        listeners.push_back(std::move(at_fixed));
    } else if (const auto met = hand_over(fixed, command_line); met && *met == Meeting::HandedOver) {
        return Claimed();
    }

    const auto address = fresh_address();
    listeners.push_back(TRY(listen_at(address)));
    for (const auto& lock : locks) {
        // Starts that find a lock without this run's name look for the instance at the fixed name.
        if (lock.writable && !announce(lock, address))
            best_effort(checked(ftruncate(lock.file.get(), 0)));
    }
    return Claimed(std::make_unique<FirstInstance>(std::move(listeners), std::move(locks)));
}

Result<Try> try_locks(std::vector<Lock>& locks, const Address& fixed, const CommandLine& command_line)
{
    for (size_t i = 0; i < locks.size(); ++i) {
        const auto taken = take(locks[i]);
        // A file system that keeps no locks, as some network homes, leaves that lock to no start.
        if (!taken) {
            locks.erase(locks.begin() + static_cast<ptrdiff_t>(i--));
            continue;
        }
        if (*taken)
            continue;
        let_go(std::span(locks).first(i));
        const auto met = hand_over_to_holder(locks, fixed, command_line);
        if (met && *met == Meeting::HandedOver)
            return Claimed();
        return Again{met ? another_user() : met.error()};
    }
    if (locks.empty())
        return try_fixed_name(fixed, command_line);
    return become_instance(std::move(locks), fixed, command_line);
}

} // namespace

Result<std::unique_ptr<SingleInstance>> SingleInstance::claim(
    const Path& workspace, std::span<const LockFolder> lock_folders, const CommandLine& command_line)
{
    const auto fixed = fixed_address(workspace);
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        // Afresh each time: a start that runs at the same moment may make a lock where this one could not.
        auto locks = open_locks(lock_folders, workspace);
        auto tried = TRY(locks.empty() ? try_fixed_name(fixed, command_line) : try_locks(locks, fixed, command_line));
        if (auto* claimed = std::get_if<Claimed>(&tried))
            return std::move(*claimed);
        if (std::chrono::steady_clock::now() > deadline)
            return std::get<Again>(tried).why;
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace velmora::os
