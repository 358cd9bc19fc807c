#pragma once

#include "common/file.h"
#include "os/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace velmora::os {

// The outcome of a system call that answers -1 and sets errno.
inline Result<> checked(long answer)
{
    if (answer < 0)
        return os_error();
    return {};
}

class Descriptor {
public:
    // Takes over what open(), socket() and the like answered.
    static Result<Descriptor> from(int answer)
    {
        TRY(checked(answer));
        return Descriptor(answer);
    }

    explicit Descriptor(int number = -1)
        : number_(number)
    {
    }

    Descriptor(Descriptor&& other) noexcept
        : number_(other.release())
    {
    }

    Descriptor& operator=(Descriptor other) noexcept
    {
        std::swap(number_, other.number_);
        return *this;
    }

    ~Descriptor()
    {
        if (number_ >= 0)
            close(number_);
    }

    int get() const { return number_; }
    int release() { return std::exchange(number_, -1); }

private:
    int number_;
};

// The regular file of that name, with `flags` added to those that keep links, pipes and devices out. Fills `status`.
Result<Descriptor> open_regular(const Path& path, int flags, struct stat& status);

// The folder, each one on the way opened in the one above it and never through a link, so that nothing can be swapped
// in between; with Make, missing ones are made for their owner alone. Refuses it when others can change one of them,
// like folder_others_can_change. For openat and fstat only.
Result<Descriptor> open_folder_others_cannot_change(const Path& folder, Missing missing);

// A File on the descriptor; `mode` is that of fdopen.
inline Result<File> as_file(Descriptor descriptor, const char* mode)
{
    std::FILE* stream = fdopen(descriptor.get(), mode);
    if (!stream)
        return os_error();
    descriptor.release();
    return File(stream);
}

} // namespace velmora::os
