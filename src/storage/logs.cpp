#include "storage/logs.h"

#include "common/clock.h"
#include "common/text.h"
#include "json/redaction.h"
#include "os/files.h"
#include "storage/replace_file.h"

namespace velmora {
namespace {

constexpr std::string_view LOGS_FOLDER = "Logs";
constexpr LogNames INSTALLATION_LOG{"installation.log", "ProgramData log", "ProgramData installation log"};

} // namespace

Path installation_log_path(const Path& root)
{
    return root / LOGS_FOLDER / INSTALLATION_LOG.file;
}

Result<> append_installation_log(const Path& root, std::string_view message)
{
    // Messages quote what came from outside: each stays one line, and whatever a secret's label marks is scrubbed.
    const auto line = redact_secret_text(without_control_characters(message));
    return append_log_line(root, INSTALLATION_LOG, fmt::format("[{}] {}", unix_timestamp_label(), line));
}

Result<> append_log_line(const Path& root, const LogNames& names, std::string_view line)
{
    TRY(make_folders(root / LOGS_FOLDER).context("Cannot create {} directory", names.owner));
    // Anyone may put a link or a pipe in a log's place: the line then goes nowhere else, and nothing waits.
    auto file = TRY(os::append_to_regular_file(root / LOGS_FOLDER / names.file).context("Cannot open {}", names.log));
    return file.write(fmt::format("{}\n", line)).context("Cannot write {}", names.log);
}

Result<Path> write_log_file(const Path& root, std::string_view file_name, std::string_view content)
{
    auto path = root / LOGS_FOLDER / file_name;
    TRY(make_folders(path.parent_path()));
    TRY(replace_file(path, content));
    return path;
}

} // namespace velmora
