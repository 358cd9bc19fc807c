#pragma once

#include <functional>

// Disturbs the n-th file operation of a piece of work, counted from 1. The kernel reports each system call, so none
// escapes, whichever library makes it, and the program needs no hook. Both answer false when there were fewer than n.
namespace velmora {

// That one operation fails with the given errno.
bool fail_file_operation(int n, int error, const std::function<void()>& work);

// The work runs in a child process, which gets SIGKILL just before that operation.
bool kill_at_file_operation(int n, const std::function<void()>& work);

} // namespace velmora
