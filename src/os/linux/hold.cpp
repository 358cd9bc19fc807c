#include "os/hold.h"

#include "os/linux/descriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <utility>

namespace velmora::os {

namespace {

using namespace std::chrono_literals;

// A clean-up that holds a path alone is done within moments; one that keeps it longer may be anybody's.
constexpr auto PATIENCE = 30s;

Result<Descriptor> open_to_hold(const Path& path)
{
    // Some network disks lock a file alone only where it is open for writing. A folder cannot be, and a lock needs no
    // right to write elsewhere. An open pipe would wait for its other end.
    constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int opened = open(path.c_str(), O_RDWR | FLAGS);
    if (opened < 0 && (errno == EISDIR || errno == EACCES || errno == EROFS || errno == ETXTBSY))
        opened = open(path.c_str(), O_RDONLY | FLAGS);
    return Descriptor::from(opened);
}

// False while another holds it in a way that the operation cannot share. Where the file system keeps no such locks,
// nobody can hold it, and the start works as if nobody did.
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

bool still_named_by(const Path& path, const Descriptor& opened)
{
    struct stat held{};
    struct stat named{};
    return fstat(opened.get(), &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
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

Result<Hold> hold_in_use(const Path& path)
{
    auto opened = TRY(open_to_hold(path));
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!TRY(try_to_lock(opened, LOCK_SH))) {
        if (std::chrono::steady_clock::now() > deadline)
            return os_error(EWOULDBLOCK);
        std::this_thread::sleep_for(10ms);
    }
    return Hold(opened.release());
}

Result<std::optional<Hold>> hold_alone(const Path& path)
{
    auto opened = open_to_hold(path);
    // Not ours to open.
    if (!opened)
        return opened.error() == os_error(EACCES) ? Result<std::optional<Hold>>(std::nullopt) : opened.error();
    // Replaced between our opening and our lock: what lies there now may be held.
    if (!TRY(try_to_lock(*opened, LOCK_EX)) || !still_named_by(path, *opened))
        return std::nullopt;
    return std::optional(Hold(opened->release()));
}

} // namespace velmora::os
