#pragma once

#include "common/result.h"

#include <cstddef>
#include <functional>

namespace velmora::os {

// Runs `work` on a thread of its own with a stack of that many bytes, and waits until it has ended. Fails only when
// the thread cannot be started, with the system's reason.
Result<> run_on_own_thread(const char* name, std::size_t stack_bytes, const std::function<void()>& work);

} // namespace velmora::os
