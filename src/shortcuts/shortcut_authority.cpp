/*
 * Decides whether the running executable may be the target of a shortcut, and keeps the log of
 * shortcut events. Shortcut creation asks for the executable here before it touches the Desktop,
 * so a copy that runs from outside the program folders gets a refusal and a log line instead of a
 * shortcut.
 */
#include "shortcuts/shortcut_authority.h"

#include "common/clock.h"
#include "common/text.h"
#include "json/json.h"
#include "os/folders.h"
#include "os/shortcut_file.h"
#include "storage/folders.h"
#include "storage/logs.h"

#include <algorithm>

namespace velmora {

// Three things must hold together: the expected file name in whatever case, an actual file at that
// path, and a place inside one of the program folders.
bool is_production_platform_executable(const Path& executable)
{
    return equals_ignoring_case(executable.filename().string(), os::PLATFORM_EXECUTABLE_NAME) && is_file(executable)
        && std::ranges::any_of(
            os::program_folders(), [&](const Path& folder) { return lies_inside(executable, folder); });
}

Result<Path> resolve_production_platform_executable()
{
    const auto executable = TRY(os::current_executable().context("Cannot resolve the Platform executable"));
    if (is_production_platform_executable(executable))
        return executable;

    // The product id stays empty, as this function is not told which product is meant.
    append_shortcut_authority_log("production_executable_rejected", "", "SKIPPED",
        "Executable is not an installed production Platform target: " + path_text(executable));
    return fail("Desktop shortcuts require the installed production Platform. "
                "Install and run Velmora Platform from Program Files, then try again.");
}

void append_shortcut_authority_log(
    std::string_view event, std::string_view product_id, std::string_view outcome, std::string_view detail)
{
    const json::Object line{
        {"timestamp", unix_timestamp_label()},
        {"milestone", "M4.5.6"},
        {"event", event},
        {"productId", product_id},
        {"outcome", outcome},
        {"detail", detail},
    };
    // Written compactly, so that each event takes one line. A log that cannot be written does not
    // change the outcome for the caller.
    best_effort(append_log_line(programdata_root(), {.file = "shortcut-authority.jsonl"}, json::compact(line)));
}

} // namespace velmora
