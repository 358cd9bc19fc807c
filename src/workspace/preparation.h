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

// Whether platform.json says the workspace was prepared. The status, the preparation and the repair all go by this.
bool platform_preparation_record_is_usable(const Path& root);

// Moves a platform.json that is not usable aside, so that write_platform_preparation_record writes a fresh one.
// Answers whether there was one to move.
Result<bool> set_aside_unusable_preparation_record(const Path& root);

} // namespace velmora
