#pragma once

#include "common/file.h"

#include <chrono>
#include <optional>

// What files need beyond the standard library: durability and access rights.
namespace velmora::os {

enum class Access { Shared, OwnerOnly };

// For a folder where others may put something in a file's place, such as the workspace: each of these opens the name
// itself, never what a link there leads to, never waits for the other end of a pipe, and takes only a regular file.
Result<File> open_regular_file(const Path& path);
Result<File> append_to_regular_file(const Path& path); // Creates it when it is missing.
Result<std::string> read_regular_file(const Path& path);
// Fails when anything is at the path, a link too. An owner's file is never readable by others, not for a moment.
Result<File> create_new_file(const Path& path, Access access);

// Creates the folder, or takes over the one that is there, for its owner alone. Refuses a link and another's folder.
Result<> take_private_folder(const Path& folder);
// Creates the folder and every folder above it that is missing, each for its owner alone whatever the umask. Those that
// are there stay as they are.
Result<> make_private_path(const Path& folder);
// A new folder for its owner alone, named the prefix and a dash and six characters that no other folder there has.
Result<Path> make_unique_private_folder(const Path& parent, std::string_view prefix);

// Whether nobody but this user and the administrator can put another folder at this one's path: it and every folder
// above it belong to one of them, and where others may add names, the sticky bit keeps them off ours. Answers the
// first folder on the path that fails this, nothing when none does. A group counts as others unless it holds this user
// alone and no access list names anyone else. The path must come from resolve_path.
std::optional<Path> folder_others_can_change(const Path& folder);

// False where the folder's disk was mounted to keep programs from running, or cannot be asked.
bool programs_may_run_from(const Path& folder);

Result<> make_executable(const Path& file);

// False where this user may not write there; errno then says why.
bool is_writable(const Path& path);

// How many bytes the name of an entry of that folder may have.
size_t longest_file_name(const Path& folder);

// How long ago the regular file of this name was last written; nothing for a link or anything else there.
std::optional<std::chrono::seconds> age_of_regular_file(const Path& path);

// Returns when the file's bytes, or the folder's names, are on the disk.
Result<> sync_file(File& file);
Result<> sync_folder(const Path& folder);

} // namespace velmora::os
