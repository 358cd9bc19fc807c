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

    // As the file was when it was opened: the caller's own, under no name but this one, and writable neither by the
    // group nor by others. Only then does a private folder keep it from change.
    bool only_owner_can_change() const { return only_owner_can_change_; }

private:
    struct Unmap {
        size_t size = 0;
        void operator()(const uint8_t* address) const;
    };

    MappedFile(std::unique_ptr<const uint8_t, Unmap> memory, bool only_owner_can_change)
        : memory_(std::move(memory))
        , only_owner_can_change_(only_owner_can_change)
    {
    }

    std::unique_ptr<const uint8_t, Unmap> memory_; // Null for an empty file, which cannot be mapped.
    bool only_owner_can_change_;
};

} // namespace velmora::os
