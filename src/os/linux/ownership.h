#pragma once

#include <sys/stat.h>

namespace velmora::os {

// Whether anyone but this user and the administrator may add, remove or rename names in the folder of this status: it
// is another's, or others may write in it and no sticky bit keeps them off names of ours. Its group counts as others
// unless the group holds this user alone and no access list names anyone else, which the group's bits then would not
// show. `path` leads to the folder, for that list.
bool others_can_change_folder(const char* path, const struct stat& folder);

} // namespace velmora::os
