#pragma once

#include <functional>
#include <future>

namespace velmora::host {

// Called once, by the thread that will run the event loop.
void adopt_main_thread();
bool is_main_thread();

// Runs later, in the order of posting.
void post_to_main_thread(std::move_only_function<void()> work);

// At once on the main thread; from any other, later.
void send_to_main_thread(std::move_only_function<void()> work);

// Waits for the answer.
template <std::invocable Work>
auto call_on_main_thread(Work work)
{
    std::packaged_task<std::invoke_result_t<Work>()> task(std::move(work));
    auto answer = task.get_future();
    send_to_main_thread(std::move(task));
    return answer.get();
}

} // namespace velmora::host
