#include "os/hold.h"

#include "os/linux/descriptor.h"

#include <fcntl.h>
#include <sys/file.h>

#include <utility>

namespace velmora::os {

namespace {

Result<Hold> hold(const Path& path, int operation)
{
    // A lock needs no right to write, and an open pipe would wait for its other end.
    auto opened = TRY(Descriptor::from(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)));
    TRY(checked(TEMP_FAILURE_RETRY(flock(opened.get(), operation))));
    return Hold(opened.release());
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

Result<Hold> hold_in_use(const Path& path)
{
    return hold(path, LOCK_SH);
}

Result<std::optional<Hold>> hold_alone(const Path& path)
{
    auto held = hold(path, LOCK_EX | LOCK_NB);
    if (held)
        return std::optional(std::move(*held));
    // Another process uses it, or it is not ours to open.
    if (held.error() == os_error(EWOULDBLOCK) || held.error() == os_error(EACCES))
        return std::nullopt;
    return held.error();
}

} // namespace velmora::os
