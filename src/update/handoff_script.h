#pragma once

#include "os/script_host.h"

// Step 4, in a process of its own: the script waits for our end, runs the installer, brings the executable back if a
// failed installer took it away, writes a report and starts the Platform again. Its texts are in scripts/.
namespace velmora {

struct HandoffValues {
    int process_id = 0;
    Path installer;
    Path current_executable;
    Path snapshot;
    Path report;
    std::string target_version;   // As the catalogue gave it: any text.
    std::string installer_sha256; // The shell script checks the installer against it just before it runs it.
};

struct HandoffScript {
    std::string_view file_name;
    std::string text;
};

// Whatever the values hold, they reach the script as data.
HandoffScript make_handoff_script(os::ScriptLanguage language, const HandoffValues& values);

} // namespace velmora
