#include "os/hold.h"

#include "common/scope_exit.h"
#include "crypto/random.h"
#include "os/linux/descriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <thread>
#include <utility>

namespace velmora::os {

namespace {

using namespace std::chrono_literals;

// An open pipe would wait for its other end.
constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Some network disks lock a file alone only where it is open for writing. A read-only view of the folder still shows a
// lock that is held, and holds it.
Result<Descriptor> open_lock(const Path& path)
{
    int opened = open(path.c_str(), O_RDWR | O_CREAT | FLAGS, 0600);
    if (opened < 0 && (errno == EACCES || errno == EROFS)) {
        const int why = errno;
        opened = open(path.c_str(), O_RDONLY | FLAGS);
        // Where none can be made, that is why there is none.
        if (opened < 0 && errno == ENOENT)
            errno = why;
    }
    return Descriptor::from(opened);
}

// Nobody else can ever have opened it, as long as nobody has widened its mode since it was made. A group counts as
// others here, even one of this user's alone: it costs only a new file.
bool is_private(const struct stat& status, mode_t type = S_IFREG)
{
    return (status.st_mode & S_IFMT) == type && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

bool is_same_file(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

Result<struct stat> status_of(const Descriptor& opened)
{
    struct stat status{};
    TRY(checked(fstat(opened.get(), &status)));
    return status;
}

// False while another holds it in a way that the operation cannot share. Where the file system keeps no such locks,
// nobody can hold it, and the work goes on as if nobody did. A network disk that locks a file alone only where it is
// open for writing cannot tell of one that is open for reading alone, so that is taken as held.
Result<bool> try_to_lock(const Descriptor& opened, int operation)
{
    if (TEMP_FAILURE_RETRY(flock(opened.get(), operation | LOCK_NB)) == 0)
        return true;
    if (errno == EWOULDBLOCK || (errno == EBADF && operation == LOCK_EX))
        return false;
    if (errno == ENOLCK || errno == EBADF || errno == EINVAL || errno == EOPNOTSUPP)
        return true;
    return os_error();
}

enum class Outcome {
    Held,
    Busy,     // Another holds it in a way that the operation cannot share.
    Again,    // What lies at the path has changed meanwhile.
    Modeless, // The disk shows every file as open to others, its own too, so no file there is more private.
};

struct Attempt {
    Outcome outcome;
    Descriptor lock{};
};

bool still_named_by(const Path& path, const Descriptor& opened)
{
    struct stat named{};
    const auto held = status_of(opened);
    return held && lstat(path.c_str(), &named) == 0 && is_same_file(*held, named);
}

// Only one of ours replaces a lock file at a time: the one that holds the folder beside it, which is made for its owner
// alone, so that nobody else can ever have opened it. One whose replacer died holds nothing, and is taken over.
Result<std::optional<Descriptor>> start_replacing(const Path& replacing)
{
    if (mkdir(replacing.c_str(), 0700) != 0 && errno != EEXIST)
        return os_error();
    auto opened = TRY(Descriptor::from(open(replacing.c_str(), O_RDONLY | O_DIRECTORY | FLAGS)));
    if (!is_private(TRY(status_of(opened)), S_IFDIR)) {
        rmdir(replacing.c_str());
        return std::nullopt;
    }
    if (!TRY(try_to_lock(opened, LOCK_EX)) || !still_named_by(replacing, opened))
        return std::nullopt;
    return std::optional(std::move(opened));
}

// A new lock file, taken before it is in place, for the one that was looked at and for nothing else: another of ours
// may have put a new one there first. Only a crash leaves the new one under its own name, empty.
Result<Attempt> replace_lock(const Path& path, const struct stat& replaced, int operation)
{
    const auto fresh_path = Path(path) += fmt::format(".{}.new", random_hex(8));
    auto fresh = TRY(Descriptor::from(open(fresh_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)));
    const ScopeExit remove([&] { unlink(fresh_path.c_str()); });
    if (!is_private(TRY(status_of(fresh))))
        return Attempt{Outcome::Modeless};
    TRY(try_to_lock(fresh, operation));

    const auto replacing_path = Path(path) += ".replacing";
    const auto replacing = TRY(start_replacing(replacing_path));
    if (!replacing)
        return Attempt{Outcome::Again};
    // While it is still held, so that whoever waits for it finds that it is gone.
    const ScopeExit done([&] { rmdir(replacing_path.c_str()); });
    struct stat named{};
    if (lstat(path.c_str(), &named) != 0 || !is_same_file(named, replaced))
        return Attempt{Outcome::Again};
    TRY(checked(rename(fresh_path.c_str(), path.c_str())));
    return Attempt{Outcome::Held, std::move(fresh)};
}

Result<Attempt> attempt(const Path& path, int operation)
{
    auto opened = open_lock(path);
    // Another's file, a link or a socket, which someone put in its place: it is not ours. A folder there stays.
    const bool foreign = !opened
        && (opened.error() == os_error(EACCES) || opened.error() == os_error(ELOOP)
            || opened.error() == os_error(ENXIO));
    if (!opened && !foreign)
        return opened.error();
    struct stat status{};
    if (opened)
        status = TRY(status_of(*opened));
    else if (lstat(path.c_str(), &status) != 0)
        return opened.error();

    if (!opened || !is_private(status)) {
        auto replaced = replace_lock(path, status, operation);
        // Where nothing can be changed, nothing can be cleared away either: the one there is used as it is.
        if (!replaced && replaced.error() != os_error(EROFS))
            return replaced.error();
        if (replaced && replaced->outcome != Outcome::Modeless)
            return replaced;
        if (!opened)
            return opened.error();
    }
    if (!TRY(try_to_lock(*opened, operation)))
        return Attempt{Outcome::Busy};
    return Attempt{Outcome::Held, std::move(*opened)};
}

// Nothing once another has held it for as long as the patience lasts.
Result<std::optional<Hold>> hold(const Path& path, int operation, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (bool first = true;; first = false) {
        const bool late = std::chrono::steady_clock::now() >= deadline;
        auto tried = TRY(attempt(path, operation));
        if (tried.outcome == Outcome::Busy) {
            if (late)
                return std::nullopt;
            std::this_thread::sleep_for(10ms);
            continue;
        }
        // Another of ours may have replaced it between our opening and our lock: what lies there now is the claim.
        if (tried.outcome == Outcome::Held && still_named_by(path, tried.lock))
            return std::optional(Hold(tried.lock.release()));
        if (late && !first)
            return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace

Hold::Hold(int descriptor)
    : descriptor_(descriptor)
{
}

Hold::Hold(Hold&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
{
}

Hold& Hold::operator=(Hold other) noexcept
{
    std::swap(descriptor_, other.descriptor_);
    return *this;
}

Hold::~Hold()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

Result<Hold> Hold::share() const
{
    // The lock belongs to the opened file, which the copy keeps open.
    auto copy = TRY(Descriptor::from(fcntl(descriptor_, F_DUPFD_CLOEXEC, 0)));
    return Hold(copy.release());
}

Result<Hold> hold_in_use(const Path& lock_file)
{
    auto held = TRY(hold(lock_file, LOCK_SH, A_MOMENT));
    if (!held)
        return os_error(EWOULDBLOCK);
    return std::move(*held);
}

Result<std::optional<Hold>> hold_alone(const Path& lock_file, std::chrono::milliseconds patience)
{
    auto held = hold(lock_file, LOCK_EX, patience);
    // Not ours to open.
    if (!held && held.error() == os_error(EACCES))
        return std::nullopt;
    return held;
}

Result<bool> is_held_itself(const Path& file)
{
    const auto opened = TRY(Descriptor::from(open(file.c_str(), O_RDONLY | FLAGS)));
    if (!is_private(TRY(status_of(opened))))
        return false;
    // Let go of at once, as the descriptor closes.
    return !TRY(try_to_lock(opened, LOCK_EX));
}

} // namespace velmora::os
