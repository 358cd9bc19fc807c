/*
 * Plays the host application in memory, so that tests can read back the windows, events and exit
 * status that the program produced. Closing a window leads through the application's destroy,
 * which takes it off the list, runs its callback and records exit status 0 if no window is left.
 * The application guards its lists with one recursive mutex, and each window guards its own state
 * with another.
 */
#include "support/headless_app.h"

namespace velmora {

// `state` is declared before `spec_` and so is initialised first, while `spec` still holds its
// title. Declaring it after `spec_` would make it read a moved-from object.
HeadlessWindow::HeadlessWindow(HeadlessApp& app, host::ProductWindowSpec spec)
    : state{.title = spec.title, .size = spec.size, .visible = true}
    , app_(app)
    , spec_(std::move(spec))
{
}

Result<> HeadlessWindow::close()
{
    // Fails when the window is closed already, so destroy runs once per window even if two threads
    // close it.
    TRY(write(closed_, true));
    app_.destroy(*this);
    return {};
}

HeadlessApp::HeadlessApp()
{
    host::ProductWindowSpec main{.label = std::string(host::MAIN_WINDOW), .size = {1280, 800}};
    windows_.push_back(std::make_shared<HeadlessWindow>(*this, std::move(main)));
}

std::vector<std::string> HeadlessApp::events(std::string_view event) const
{
    const std::scoped_lock lock(mutex_);
    std::vector<std::string> payloads;
    for (const auto& [name, payload] : events_) {
        if (name == event)
            payloads.push_back(payload);
    }
    return payloads;
}

std::optional<int> HeadlessApp::exit_status() const
{
    const std::scoped_lock lock(mutex_);
    return exit_status_;
}

std::shared_ptr<HeadlessWindow> HeadlessApp::window(std::string_view label)
{
    return std::static_pointer_cast<HeadlessWindow>(find_window(label));
}

void HeadlessApp::emit(std::string_view event, std::string payload_json)
{
    // Runs before the event is recorded and without the lock: a callback that asks events() does
    // not find this event yet.
    if (on_event)
        on_event(event, payload_json);
    const std::scoped_lock lock(mutex_);
    events_.emplace_back(event, std::move(payload_json));
}

std::vector<std::shared_ptr<host::Window>> HeadlessApp::windows()
{
    const std::scoped_lock lock(mutex_);
    return windows_;
}

Result<std::shared_ptr<host::Window>> HeadlessApp::open_product_window(host::ProductWindowSpec spec)
{
    // Runs ahead of the lock and the checks, so a stop request or a window of the same label that
    // it causes is still noticed below.
    if (before_window_opens)
        before_window_opens();
    // Held from the label check to the insertion, so that two threads cannot both open the same
    // label.
    const std::scoped_lock lock(mutex_);
    if (window_refusal)
        return *window_refusal;
    if (spec.stop.stop_requested())
        return fail("the window is no longer wanted");
    if (find_window(spec.label))
        return fail("a window with label `{}` already exists", spec.label);
    return windows_.emplace_back(std::make_shared<HeadlessWindow>(*this, std::move(spec)));
}

void HeadlessApp::exit(int status)
{
    const std::scoped_lock lock(mutex_);
    // The first status wins: after exit(3), the exit(0) that follows the last window leaves 3.
    exit_status_ = exit_status_.value_or(status);
}

void HeadlessApp::destroy(HeadlessWindow& window)
{
    // The list may hold the last reference to the window, whose close() is still running. This one
    // keeps it alive until the callback has returned.
    const auto kept_alive = find_window(window.label());
    {
        const std::scoped_lock lock(mutex_);
        std::erase(windows_, kept_alive);
    }
    if (window.spec().on_destroyed)
        window.spec().on_destroyed();
    // Checked after the callback, which may have opened another window; then no exit status is
    // recorded.
    if (windows().empty())
        exit(0);
}

} // namespace velmora
