#pragma once

#include "common/file.h"

#include <optional>

// Where things lie on this system. Each call looks afresh and creates nothing.
namespace velmora::os {

// A variable that is set to the empty text counts as unset.
std::optional<std::string> environment_variable(const char* name);

// HOME, else the user's entry in the password database. The folders below lie in it unless a variable says otherwise.
Result<Path> home_folder();

// The home in the effective user's entry in the password database, which su, sudo, ssh and HOME leave as it is.
Result<Path> registered_home_folder();

// Where every process of this user on this computer finds the same locks, whatever HOME and the XDG variables say: the
// runtime folder that the login manager keeps for the user, which lies on this computer alone, else the state folder in
// the registered home. Links that lead there are resolved as far as it exists.
Result<Path> lock_folder();

// Holds the workspace.
Path program_data_folder();

// The user's folders, shared by all programs.
Result<Path> config_folder();
Result<Path> cache_folder();
Result<Path> data_folder();
Result<Path> desktop_folder();
Result<Path> downloads_folder();

Result<Path> current_executable();

} // namespace velmora::os
