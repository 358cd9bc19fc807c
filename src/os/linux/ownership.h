#pragma once

#include <sys/stat.h>

namespace velmora::os {

// Whether anyone but this user and the administrator may add, remove or rename names in the folder of this status: it
// is another's, or others may write in it and no sticky bit keeps them off names of ours. Its group counts as others
// unless the group holds this user alone.
bool others_can_change_folder(const struct stat& folder);

} // namespace velmora::os
