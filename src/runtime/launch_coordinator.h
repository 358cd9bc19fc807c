#pragma once

#include "common/result.h"

#include <string>
#include <vector>

// One launch of a product at a time, whichever threads ask.
namespace velmora {

// False when a launch of that product key is under way. After true, end_launch must follow.
Result<bool> try_begin_launch(const std::string& key);
void end_launch(const std::string& key);

// The product keys.
Result<std::vector<std::string>> launches_in_progress();

} // namespace velmora
