#pragma once

#include "common/file.h"

#include <memory>

namespace velmora::os {

// A file's bytes in memory without a copy of them: the system reads each page in when it is looked at, so even a file
// larger than the memory can be hashed or verified whole. A file that shrinks while it is mapped faults on the bytes it
// lost, so map only what nobody else may write.
class MappedFile {
public:
    // Refuses a link, so that what is mapped is the file of that name, and anything but a regular file.
    static Result<MappedFile> open(const Path& path);

    ByteView bytes() const { return {memory_.get(), memory_.get_deleter().size}; }

private:
    struct Unmap {
        size_t size = 0;
        void operator()(const uint8_t* address) const;
    };

    explicit MappedFile(std::unique_ptr<const uint8_t, Unmap> memory)
        : memory_(std::move(memory))
    {
    }

    std::unique_ptr<const uint8_t, Unmap> memory_; // Null for an empty file, which cannot be mapped.
};

} // namespace velmora::os
