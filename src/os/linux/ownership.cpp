#include "os/linux/ownership.h"

#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string_view>
#include <vector>

namespace velmora::os {
namespace {

// A group may list many members, whose names all have to fit.
constexpr size_t MOST_ROOM = size_t{1} << 24;

bool nobody_else_listed(const group& entry, const passwd& user)
{
    return std::string_view(entry.gr_name) == user.pw_name && (!entry.gr_mem || !entry.gr_mem[0]);
}

// getpwent walks one list that the whole process shares.
bool another_users_primary_group(gid_t group_id, uid_t user_id)
{
    static std::mutex walking;
    const std::scoped_lock lock(walking);
    setpwent();
    bool found = false;
    while (const passwd* entry = getpwent()) {
        if (entry->pw_gid == group_id && entry->pw_uid != user_id) {
            found = true;
            break;
        }
    }
    endpwent();
    return found;
}

// Many systems make each user a group of their own: their primary group, named like them, with no member listed and
// nobody else's primary group. Any other group may hold other users.
bool group_is_users_own(gid_t group_id)
{
    const uid_t user_id = geteuid();
    passwd user{};
    passwd* found_user = nullptr;
    std::vector<char> user_texts(4096);
    if (getpwuid_r(user_id, &user, user_texts.data(), user_texts.size(), &found_user) != 0 || !found_user
        || user.pw_gid != group_id)
        return false;

    group entry{};
    group* found_group = nullptr;
    std::vector<char> texts(4096);
    int answer = 0;
    while ((answer = getgrgid_r(group_id, &entry, texts.data(), texts.size(), &found_group)) == ERANGE
        && texts.size() < MOST_ROOM)
        texts.resize(texts.size() * 2);
    return answer == 0 && found_group && nobody_else_listed(entry, user)
        && !another_users_primary_group(group_id, user_id);
}

// Where it has one, the group's bits are the most that any entry of the list but the owner's may do.
bool has_access_list(const char* path)
{
    return getxattr(path, "system.posix_acl_access", nullptr, 0) >= 0 || (errno != ENODATA && errno != ENOTSUP);
}

} // namespace

bool others_can_change_folder(const char* path, const struct stat& folder)
{
    if (folder.st_uid != geteuid() && folder.st_uid != 0)
        return true;
    if ((folder.st_mode & S_ISVTX) != 0)
        return false;
    if ((folder.st_mode & S_IWOTH) != 0)
        return true;
    return (folder.st_mode & S_IWGRP) != 0 && (has_access_list(path) || !group_is_users_own(folder.st_gid));
}

} // namespace velmora::os
