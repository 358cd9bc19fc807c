#pragma once

#include <memory>

namespace velmora {

template <auto release>
struct Releaser {
    void operator()(auto* pointer) const { release(pointer); }
};

// Owns a C library's object: Handle<CURL, curl_easy_cleanup>.
template <typename T, auto release>
using Handle = std::unique_ptr<T, Releaser<release>>;

} // namespace velmora
