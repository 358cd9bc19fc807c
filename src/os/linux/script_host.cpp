#include "os/script_host.h"

#include "os/process.h"

namespace velmora::os {

ScriptLanguage script_language()
{
    return ScriptLanguage::PosixShell;
}

Result<> start_script(const Path& script)
{
    return start_detached({"sh", script.string()});
}

} // namespace velmora::os
