#pragma once

#include "common/file.h"
#include "records/installation.h"

namespace velmora {

// Creates what is missing of the workspace and removes nothing, so it can run at any time. A failure is in the answer.
ProgramDataStatus initialize_programdata();

// Only looks.
ProgramDataStatus get_programdata_status();

// Writes platform.json unless something is at its path already, and gives that path.
Result<Path> write_platform_preparation_record(const Path& root);

// Null when platform.json cannot be read as JSON.
json::Value read_platform_preparation_record(const Path& root);

} // namespace velmora
