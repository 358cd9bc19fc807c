#include "os/script_host.h"

#include "os/process.h"

namespace velmora::os {

ScriptLanguage script_language()
{
    return ScriptLanguage::PosixShell;
}

Result<> start_script(const Path& script, std::string_view text, const Hold& hold)
{
    return start_detached({"sh", "-c", std::string(text), script.string()}, hold);
}

} // namespace velmora::os
