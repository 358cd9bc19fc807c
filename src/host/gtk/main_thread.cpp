/*
 * Queues work for the main thread as one-shot sources of GLib's default context, so posted work
 * runs only while that context is iterated.
 */
#include "host/gtk/main_thread.h"

#include <glib.h>

namespace velmora::host {
namespace {

using Work = std::move_only_function<void()>;

// Each thread has its own copy, so reading it needs no lock.
thread_local bool this_is_main_thread = false;

} // namespace

void adopt_main_thread()
{
    this_is_main_thread = true;
}

bool is_main_thread()
{
    return this_is_main_thread;
}

void post_to_main_thread(Work work)
{
    const auto run = [](void* posted) -> gboolean {
        (*static_cast<Work*>(posted))();
        // Removing the source makes GLib call release.
        return G_SOURCE_REMOVE;
    };
    const auto release = [](void* posted) { delete static_cast<Work*>(posted); };
    // At idle priority a page that keeps painting could hold replies back.
    g_idle_add_full(G_PRIORITY_DEFAULT, run, new Work(std::move(work)), release);
}

void send_to_main_thread(Work work)
{
    // Runs at once here, ahead of work already posted.
    if (is_main_thread())
        work();
    else
        post_to_main_thread(std::move(work));
}

} // namespace velmora::host
