#pragma once

#include "common/result.h"

#include <stop_token>
#include <string>
#include <vector>

// One launch of a product at a time, whichever threads ask.
namespace velmora {

// False when a launch of that product key is under way. After true, end_launch must follow.
Result<bool> try_begin_launch(const std::string& key);
void end_launch(const std::string& key);

// The product keys.
Result<std::vector<std::string>> launches_in_progress();

// For the end of the process. From then on no launch begins, and those under way stop writing and remove what they
// wrote. Answers whether one is still under way.
bool stop_launches();
// What a launch asks between the pieces that it writes.
std::stop_token launch_stop_token();

} // namespace velmora
