#include "os/files.h"

#include "os/linux/descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace velmora::os {
namespace {

Result<Descriptor> open_folder(const Path& folder, int flags = 0)
{
    return Descriptor::from(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
}

} // namespace

Result<File> create_new_file(const Path& path, Access access)
{
    const mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
    return as_file(TRY(Descriptor::from(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode))), "wb");
}

Result<> make_private_folder(const Path& folder)
{
    TRY(make_folders(folder.parent_path()));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return os_error();

    const auto opened = TRY(open_folder(folder, O_NOFOLLOW));
    struct stat status{};
    TRY(checked(fstat(opened.get(), &status)));
    if (status.st_uid != geteuid())
        return os_error(EACCES);
    return checked(fchmod(opened.get(), 0700));
}

Result<> make_executable(const Path& file)
{
    struct stat status{};
    TRY(checked(stat(file.c_str(), &status)));
    // Whoever may read it may run it.
    return checked(chmod(file.c_str(), (status.st_mode & 0777) | (status.st_mode & 0444) >> 2));
}

bool is_writable(const Path& path)
{
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

Result<> sync_file(File& file)
{
    return checked(fsync(fileno(file.stream())));
}

Result<> sync_folder(const Path& folder)
{
    return checked(fsync(TRY(open_folder(folder)).get()));
}

} // namespace velmora::os
