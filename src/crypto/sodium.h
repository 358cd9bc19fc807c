#pragma once

#include <sodium.h>

#include <cstdlib>

// For the source files of this folder only.
namespace velmora {

// Also selects the fastest code that this processor runs. It fails only where the system has no random generator.
inline void start_sodium()
{
    static const bool started = sodium_init() >= 0;
    if (!started)
        std::abort();
}

} // namespace velmora
