/*
 * Keeps each window together with its page and runs the GLib loop until an exit status is set.
 * Calls from other threads are carried to the main thread, so the window list, page pointer and
 * status need no lock. A destroyed window comes back through forget_window, and the last one to go
 * sets the status that ends the loop.
 */
#include "host/gtk/desktop_app.h"

#include "host/gtk/automation.h"
#include "host/gtk/file_chooser.h"
#include "host/gtk/main_thread.h"
#include "host/gtk/product_page.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace velmora::host {

// toolkit() runs before platform_page_ is initialised. Its lambdas therefore capture just this,
// and read the pointer when they are called.
DesktopApp::DesktopApp(const AppDefinition& definition, Object<WebKitWebContext> context)
    : definition_(definition)
    , context_(std::move(context))
    , bridge_(*this, definition.commands, definition.held_events, toolkit())
{
    Page::route_requests(context_.get());
    allow_automation_if_asked(context_.get(), [this] { return platform_page_ ? platform_page_->view() : nullptr; });
}

void DesktopApp::open_main_window()
{
    auto page = std::make_unique<PlatformPage>(context_.get(), *this, bridge_, definition_.page);
    platform_page_ = page.get();
    const auto window = open_window(
        {
            .label = std::string(MAIN_WINDOW),
            .title = definition_.title,
            .size = definition_.size,
            .on_destroyed = [this] { platform_page_ = nullptr; },
        },
        std::move(page));
    best_effort(window->set_minimum_size(definition_.minimum_size));
}

int DesktopApp::run_event_loop()
{
    while (!exit_status_)
        g_main_context_iteration(nullptr, TRUE);
    // Each destroy() removes its own entry through forget_window, so the list shrinks until it is
    // empty. No close request is sent on this path.
    while (!windows_.empty())
        windows_.back().window->destroy();
    return *exit_status_;
}

void DesktopApp::emit(std::string_view event, std::string payload_json)
{
    // Event and payload are owned by the closure, as it may run after the caller's text is gone.
    send_to_main_thread([this, name = std::string(event), payload = std::move(payload_json)]() mutable {
        bridge_.emit(name, std::move(payload));
    });
}

std::vector<std::shared_ptr<Window>> DesktopApp::windows()
{
    // The list is copied on the main thread. A caller may keep a handle after its window closes;
    // its operations then fail with "window not found".
    return call_on_main_thread([&] {
        std::vector<std::shared_ptr<Window>> handles;
        handles.reserve(windows_.size());
        for (const auto& open : windows_)
            handles.push_back(open.window);
        return handles;
    });
}

Result<std::shared_ptr<Window>> DesktopApp::open_product_window(ProductWindowSpec spec)
{
    // Checks and opening share one piece of main-thread work, so no other window can take the
    // label in between. Work served by let_work_stop can still get here after the loop has ended,
    // and the exit status turns it away.
    return call_on_main_thread([&]() -> Result<std::shared_ptr<Window>> {
        if (exit_status_)
            return fail("the application is closing");
        if (spec.stop.stop_requested())
            return fail("the window is no longer wanted");
        if (find_window(spec.label))
            return fail("a window with label `{}` already exists", spec.label);
        const auto window = open_window(spec, std::make_unique<ProductPage>(context_.get(), *this, spec));
        best_effort(window->show());
        best_effort(window->focus());
        return window;
    });
}

void DesktopApp::exit(int status)
{
    // The first status wins: exit(3) followed by exit(0) ends with 3.
    post_to_main_thread([this, status] { exit_status_ = exit_status_.value_or(status); });
}

std::shared_ptr<DesktopWindow> DesktopApp::open_window(const ProductWindowSpec& spec, std::unique_ptr<Page> page)
{
    // The view has to be read, and loading started, before the page is moved into the list.
    auto window = std::make_shared<DesktopWindow>(spec.label, spec.title, spec.size, GTK_WIDGET(page->view()),
        DesktopWindow::Callbacks{
            .on_close_requested = definition_.on_close_requested,
            .on_destroyed = [this](DesktopWindow& destroyed) { forget_window(destroyed); },
        });
    page->load();
    windows_.push_back({window, std::move(page), spec.on_destroyed});
    return window;
}

void DesktopApp::forget_window(DesktopWindow& window)
{
    const auto entry = std::ranges::find(windows_, &window, [](const OpenWindow& open) { return open.window.get(); });
    // Erasing destroys the entry, so the callback is taken out first. It runs once the window is
    // off the list.
    const auto on_destroyed = std::move(entry->on_destroyed);
    windows_.erase(entry);
    if (on_destroyed)
        on_destroyed();
    // Asked after the callback, which may have opened another window. A status already given by
    // exit() stays.
    if (windows_.empty())
        exit_status_ = exit_status_.value_or(0);
}

// The work may wait for the main thread on its way to its end, as for a window that it will then be refused. Nothing
// wakes the loop when it is done, so it is asked again every few milliseconds.
void DesktopApp::let_work_stop()
{
    using namespace std::chrono_literals;
    constexpr auto LONGEST_WAIT = 10s;
    // Work that has not stopped by then is no longer waited for.
    const auto deadline = std::chrono::steady_clock::now() + LONGEST_WAIT;
    while (definition_.stop_unfinished_work && definition_.stop_unfinished_work()
        && std::chrono::steady_clock::now() < deadline) {
        while (g_main_context_iteration(nullptr, FALSE)) {}
        std::this_thread::sleep_for(10ms);
    }
}

// The bridge calls these for the Platform's page only, and only while it is there.
Bridge::Toolkit DesktopApp::toolkit()
{
    return {
        .deliver_event = [this](std::string_view event,
                             std::string_view payload_json) { platform_page_->deliver_event(event, payload_json); },
        .pick_files =
            [this](const FileDialogOptions& options, OnFilesPicked on_picked) {
                auto* parent = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(platform_page_->view())));
                show_file_chooser(parent, options, std::move(on_picked));
            },
    };
}

} // namespace velmora::host
