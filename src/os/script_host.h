#pragma once

#include "common/file.h"
#include "os/hold.h"

// The system's own interpreter, for work that has to go on after this program has ended.
namespace velmora::os {

enum class ScriptLanguage { PowerShell, PosixShell };

ScriptLanguage script_language();

// Runs the script without a window and with the user's rights, and does not wait for it. `text` is what was written to
// the file: where others may change the folder it lies in, the file may no longer hold it, so an interpreter that can
// take the text itself runs that. The script shares the hold, and lets go of it when it no longer needs it; a shell
// script finds it at SHARED_HOLD_DESCRIPTOR (os/process.h).
Result<> start_script(const Path& script, std::string_view text, const Hold& hold);

} // namespace velmora::os
