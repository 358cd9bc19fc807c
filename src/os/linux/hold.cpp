#include "os/hold.h"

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
    if (opened < 0 && (errno == EACCES || errno == EROFS))
        opened = open(path.c_str(), O_RDONLY | FLAGS);
    return Descriptor::from(opened);
}

// Nobody else can ever have opened it, as long as nobody has widened its mode since it was made. A group counts as
// others here, even one of this user's alone: it costs only a new file.
Result<bool> is_private(const Descriptor& lock)
{
    struct stat status{};
    TRY(checked(fstat(lock.get(), &status)));
    return S_ISREG(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

// False while another holds it in a way that the operation cannot share. Where the file system keeps no such locks,
// nobody can hold it, and the work goes on as if nobody did.
Result<bool> try_to_lock(const Descriptor& opened, int operation)
{
    if (TEMP_FAILURE_RETRY(flock(opened.get(), operation | LOCK_NB)) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    if (errno == ENOLCK || errno == EBADF || errno == EINVAL || errno == EOPNOTSUPP)
        return true;
    return os_error();
}

// A new lock file in the old one's place, taken before it is there, so that nobody finds it free meanwhile. Only a
// crash between the two steps leaves the new one under its own name, which nobody looks for.
Result<Descriptor> replace_lock(const Path& path, int operation)
{
    const auto fresh_path = Path(path) += fmt::format(".{}.new", random_hex(8));
    auto fresh = TRY(Descriptor::from(open(fresh_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)));
    auto placed = [&]() -> Result<> {
        TRY(try_to_lock(fresh, operation));
        return checked(rename(fresh_path.c_str(), path.c_str()));
    }();
    if (!placed) {
        unlink(fresh_path.c_str());
        return placed.error();
    }
    return fresh;
}

bool still_named_by(const Path& path, const Descriptor& opened)
{
    struct stat held{};
    struct stat named{};
    return fstat(opened.get(), &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

// Nothing once another has held it for as long as the patience lasts.
Result<std::optional<Hold>> hold(const Path& path, int operation, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (bool first = true;; first = false) {
        const bool late = std::chrono::steady_clock::now() >= deadline;
        auto lock = TRY(open_lock(path));
        if (!TRY(is_private(lock))) {
            lock = TRY(replace_lock(path, operation));
        } else if (!TRY(try_to_lock(lock, operation))) {
            if (late)
                return std::nullopt;
            std::this_thread::sleep_for(10ms);
            continue;
        }
        // Another of ours may have replaced it between our opening and our lock: what lies there now is the claim.
        if (still_named_by(path, lock))
            return std::optional(Hold(lock.release()));
        if (late && !first)
            return std::nullopt;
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
    if (!TRY(is_private(opened)))
        return false;
    // Let go of at once, as the descriptor closes.
    return !TRY(try_to_lock(opened, LOCK_EX));
}

} // namespace velmora::os
