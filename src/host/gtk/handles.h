#pragma once

#include "common/handle.h"

#include <glib-object.h>

#include <string_view>

namespace velmora::host {

template <typename T>
using Object = Handle<T, g_object_unref>;

using OwnedText = Handle<char, g_free>;
using OwnedBytes = Handle<GBytes, g_bytes_unref>;

inline OwnedBytes copy_to_bytes(std::string_view content)
{
    return OwnedBytes(g_bytes_new(content.data(), content.size()));
}

// The toolkit says "none" with a null pointer.
inline std::string_view text_or_empty(const char* text)
{
    return text ? text : "";
}

namespace detail {

template <auto method>
struct SignalHandler;

template <typename Reply, typename Owner, typename... Args, Reply (Owner::*method)(Args...)>
struct SignalHandler<method> {
    static Reply call(void* /* sender */, Args... args, void* owner)
    {
        return (static_cast<Owner*>(owner)->*method)(args...);
    }
};

} // namespace detail

// Connects a member function that takes all of the signal's arguments but the sender. The owner outlives the sender.
template <auto method>
void connect(void* sender, const char* signal, void* owner)
{
    g_signal_connect(sender, signal, G_CALLBACK(detail::SignalHandler<method>::call), owner);
}

} // namespace velmora::host
