#pragma once

#include "common/file.h"

// The system's own interpreter, for work that has to go on after this program has ended.
namespace velmora::os {

enum class ScriptLanguage { PowerShell, PosixShell };

ScriptLanguage script_language();

// Runs the script without a window and with the user's rights, and does not wait for it.
Result<> start_script(const Path& script);

} // namespace velmora::os
