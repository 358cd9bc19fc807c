#include "os/hold.h"

#include "os/linux/descriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <utility>

namespace velmora::os {

namespace {

Result<Descriptor> locked(const Path& path, int operation)
{
    // A lock needs no right to write, and an open pipe would wait for its other end.
    auto opened = TRY(Descriptor::from(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)));
    TRY(checked(TEMP_FAILURE_RETRY(flock(opened.get(), operation))));
    return opened;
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
    return Hold(TRY(locked(path, LOCK_SH)).release());
}

Result<std::optional<Hold>> hold_alone(const Path& path)
{
    auto held = locked(path, LOCK_EX | LOCK_NB);
    if (!held) {
        // Another process uses it, or it is not ours to open.
        if (held.error() == os_error(EWOULDBLOCK) || held.error() == os_error(EACCES))
            return std::nullopt;
        return held.error();
    }
    // Replaced between our opening and our lock: what lies there now may be held.
    if (!still_named_by(path, *held))
        return std::nullopt;
    return std::optional(Hold(held->release()));
}

} // namespace velmora::os
