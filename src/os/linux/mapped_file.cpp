#include "os/mapped_file.h"

#include "os/linux/descriptor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::os {

Result<MappedFile> MappedFile::open(const Path& path)
{
    struct stat status{};
    const auto file = TRY(open_regular(path, O_RDONLY, status));

    const bool only_owner_can_change =
        status.st_uid == geteuid() && status.st_nlink == 1 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;

    const auto size = static_cast<size_t>(status.st_size);
    if (size == 0)
        return MappedFile({nullptr, Unmap{}}, only_owner_can_change);
    void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (address == MAP_FAILED)
        return os_error();
    return MappedFile({static_cast<const uint8_t*>(address), Unmap{size}}, only_owner_can_change);
}

void MappedFile::Unmap::operator()(const uint8_t* address) const
{
    munmap(const_cast<uint8_t*>(address), size);
}

} // namespace velmora::os
