#pragma once

#include "common/file.h"

namespace velmora {

Path installation_log_path(const Path& root);

// Adds "[unix:<seconds>] <message>" to the workspace's one text log, on one line and scrubbed of secrets.
Result<> append_installation_log(const Path& root, std::string_view message);

// Adds a line to a file in the workspace's Logs folder with one write, so that the lines of two threads never mix.
// Errors read "Cannot create <owner> directory", "Cannot open <log>" and "Cannot write <log>".
struct LogNames {
    std::string_view file;
    std::string_view owner = "audit";
    std::string_view log = "audit log";
};
Result<> append_log_line(const Path& root, const LogNames& names, std::string_view line);

// Replaces a file in the Logs folder, such as the "…-latest.json" result of an operation. Gives its path.
Result<Path> write_log_file(const Path& root, std::string_view file_name, std::string_view content);

} // namespace velmora
