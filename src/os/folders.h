#pragma once

#include "common/file.h"

#include <optional>

// Where things lie on this system. Each call looks afresh and creates nothing, unless it is asked to or says so.
namespace velmora::os {

// A variable that is set to the empty text counts as unset.
std::optional<std::string> environment_variable(const char* name);

// HOME, else the user's entry in the password database. The folders below lie in it unless a variable says otherwise.
Result<Path> home_folder();

// The home in the effective user's entry in the password database, which su, sudo, ssh and HOME leave as it is.
Result<Path> registered_home_folder();

// A folder where processes of this user find each other's locks, whatever HOME and the XDG variables say.
struct LockFolder {
    Path path;
    // Other computers may see it too, as they see a home on the network.
    bool shared = false;
};

// First the state folder in the registered home, which stays while the user works; then, where it is there now, the
// runtime folder that the login manager keeps for the user on this computer, which comes and goes with their logins.
// Links that lead there are resolved as far as they exist.
std::vector<LockFolder> lock_folders();

// Holds the workspace. Where that is the data folder, it is made when missing.
Path program_data_folder();

// The user's folders, shared by all programs. Every path to a folder of ours in one of the first three, the base
// folders, comes from here with Make: a missing one is then made for the user alone whatever the umask, and so is any
// missing folder above it, as the XDG rules ask.
enum class Missing { Leave, Make };
Result<Path> config_folder(Missing missing = Missing::Leave);
Result<Path> cache_folder(Missing missing = Missing::Leave);
Result<Path> data_folder(Missing missing = Missing::Leave);
Result<Path> desktop_folder();
Result<Path> downloads_folder();

// XDG_RUNTIME_DIR, when it is set to an absolute path: the session's folder of the user's alone.
std::optional<Path> runtime_folder();
// TMPDIR when it is an absolute path, else /tmp.
Path temporary_folder();

Result<Path> current_executable();

} // namespace velmora::os
