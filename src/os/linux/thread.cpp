#include "os/thread.h"

#include "common/file.h"
#include "common/scope_exit.h"

#include <pthread.h>

namespace velmora::os {

Result<> run_on_own_thread(const char* name, std::size_t stack_bytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    const ScopeExit destroy_attributes([&] { pthread_attr_destroy(&attributes); });
    if (const int code = pthread_attr_setstacksize(&attributes, stack_bytes))
        return os_error(code);

    auto start = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    pthread_t thread{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the thread only reads the function through it.
    if (const int code = pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&work)))
        return os_error(code);
    pthread_setname_np(thread, name);
    pthread_join(thread, nullptr);
    return {};
}

} // namespace velmora::os
