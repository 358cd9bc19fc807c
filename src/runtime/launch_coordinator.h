#pragma once

#include "common/result.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// One launch of a product at a time, whichever threads ask.
namespace velmora {

// Nothing when a launch of that product key is under way. Else the launch has begun, end_launch must follow, and the
// token is what the launch asks between the pieces that it writes, and once more before its window opens.
Result<std::optional<std::stop_token>> try_begin_launch(const std::string& key);
void end_launch(const std::string& key);

// The product keys.
Result<std::vector<std::string>> launches_in_progress();

// Asks the launch of that product key, when one is under way, to stop writing, remove what it wrote and open no window.
void stop_launch(const std::string& key);

// For the end of the process. From then on no launch begins, and those under way stop as above. Answers whether one
// is still under way.
bool stop_launches();

} // namespace velmora
