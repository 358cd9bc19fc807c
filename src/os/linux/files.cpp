#include "os/files.h"

#include "os/linux/descriptor.h"
#include "os/linux/ownership.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <climits>

namespace velmora::os {
namespace {

Result<Descriptor> open_folder(const Path& folder, int flags = 0)
{
    return Descriptor::from(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
}

Result<File> open_regular_file(const Path& path, int flags, const char* mode)
{
    struct stat status{};
    return as_file(TRY(open_regular(path, flags, status)), mode);
}

Result<Descriptor> open_subfolder_others_cannot_change(int parent, const char* name, Missing missing)
{
    constexpr int FLAGS = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int opened = openat(parent, name, FLAGS);
    // Another start may be making it at the same moment.
    if (opened < 0 && errno == ENOENT && missing == Missing::Make
        && (mkdirat(parent, name, 0700) == 0 || errno == EEXIST))
        opened = openat(parent, name, FLAGS);
    auto folder = TRY(Descriptor::from(opened));
    struct stat status{};
    TRY(checked(fstat(folder.get(), &status)));
    // The descriptor of a path only: the list is read through its link in /proc, which leads to the folder itself.
    if (others_can_change_folder(fmt::format("/proc/self/fd/{}", folder.get()).c_str(), status))
        return os_error(EACCES);
    return folder;
}

} // namespace

Result<Descriptor> open_folder_others_cannot_change(const Path& folder, Missing missing)
{
    // A relative path would leave the folders above the working folder unchecked, and the system stops at a NUL.
    if (!folder.is_absolute() || folder.native().contains('\0'))
        return os_error(EINVAL);
    auto opened = TRY(open_subfolder_others_cannot_change(AT_FDCWD, "/", missing));
    for (const auto& part : folder.relative_path()) {
        if (!part.empty())
            opened = TRY(open_subfolder_others_cannot_change(opened.get(), part.c_str(), missing));
    }
    return opened;
}

Result<Descriptor> open_regular(const Path& path, int flags, struct stat& status)
{
    // The system would stop at the NUL and open another file than the one named.
    if (path.native().contains('\0'))
        return os_error(EINVAL);
    // Without O_NONBLOCK, opening a pipe waits for its other end. A regular file ignores the flag.
    auto file = TRY(Descriptor::from(open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666)));
    TRY(checked(fstat(file.get(), &status)));
    if (!S_ISREG(status.st_mode))
        return os_error(EINVAL);
    return file;
}

Result<File> open_regular_file(const Path& path)
{
    return open_regular_file(path, O_RDONLY, "rb");
}

Result<File> append_to_regular_file(const Path& path)
{
    return open_regular_file(path, O_WRONLY | O_APPEND | O_CREAT, "ab");
}

Result<std::string> read_regular_file(const Path& path)
{
    auto file = TRY(open_regular_file(path));
    return read_file(file);
}

Result<File> create_new_file(const Path& path, Access access)
{
    // O_EXCL refuses a link and a pipe already, and what it creates is a regular file.
    const mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
    return as_file(TRY(Descriptor::from(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode))), "wb");
}

Result<> take_private_folder(const Path& folder)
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

Result<> make_private_path(const Path& folder)
{
    if (folder == folder.parent_path() || is_folder(folder))
        return {};
    TRY(make_private_path(folder.parent_path()));
    if (mkdir(folder.c_str(), 0700) != 0)
        return errno == EEXIST ? Result<>() : os_error();
    // The umask can take away even the owner's rights.
    return checked(fchmod(TRY(open_folder(folder, O_NOFOLLOW)).get(), 0700));
}

Result<Path> make_unique_private_folder(const Path& parent, std::string_view prefix)
{
    auto pattern = (parent / fmt::format("{}-XXXXXX", prefix)).string();
    if (!mkdtemp(pattern.data()))
        return os_error();
    return Path(pattern);
}

std::optional<Path> folder_others_can_change(const Path& folder)
{
    Path walked;
    for (const auto& part : folder) {
        walked /= part;
        struct stat status{};
        if (lstat(walked.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)
            || others_can_change_folder(walked.c_str(), status))
            return walked;
    }
    return std::nullopt;
}

bool programs_may_run_from(const Path& folder)
{
    struct statvfs disk{};
    return statvfs(folder.c_str(), &disk) == 0 && (disk.f_flag & ST_NOEXEC) == 0;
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

size_t longest_file_name(const Path& folder)
{
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
}

std::optional<std::chrono::seconds> age_of_regular_file(const Path& path)
{
    struct stat status{};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::seconds(now.tv_sec - status.st_mtim.tv_sec);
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
