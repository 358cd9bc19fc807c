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

    struct Task {
        const char* name;
        const std::function<void()>& work;
    } task{name, work};
    auto start = [](void* argument) -> void* {
        const auto& [own_name, own_work] = *static_cast<Task*>(argument);
        pthread_setname_np(pthread_self(), own_name); // Before the work, which may ask for it.
        own_work();
        return nullptr;
    };
    pthread_t thread{};
    if (const int code = pthread_create(&thread, &attributes, start, &task))
        return os_error(code);
    pthread_join(thread, nullptr);
    return {};
}

} // namespace velmora::os
