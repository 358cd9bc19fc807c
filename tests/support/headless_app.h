#pragma once

#include "host/app.h"

#include <mutex>
#include <optional>

namespace velmora {

class HeadlessApp;

// What a real window would look like by now, on a monitor of scale 1.
struct WindowState {
    std::string title;
    host::Position position;
    host::Size size;
    host::Size minimum_size;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    bool centered = false;
    bool always_on_top = false;
};

class HeadlessWindow final : public host::Window {
public:
    HeadlessWindow(HeadlessApp& app, host::ProductWindowSpec spec);

    const host::ProductWindowSpec& spec() const { return spec_; }
    WindowState state; // For the test to read, and to change as a user would.

    const std::string& label() const override { return spec_.label; }
    Result<bool> is_visible() const override { return read(state.visible); }
    Result<bool> is_maximized() const override { return read(state.maximized); }
    Result<host::Position> outer_position() const override { return read(state.position); }
    Result<host::Size> inner_size() const override { return read(state.size); }
    Result<> show() override { return write(state.visible, true); }
    Result<> hide() override { return write(state.visible, false); }
    Result<> unminimize() override { return write(state.minimized, false); }
    Result<> focus() override { return write(state.focused, true); }
    Result<> set_maximized(bool maximized) override { return write(state.maximized, maximized); }
    Result<> set_always_on_top(bool enabled) override { return write(state.always_on_top, enabled); }
    Result<> set_title(const std::string& title) override { return write(state.title, title); }
    Result<> set_outer_position(host::Position position) override { return write(state.position, position); }
    Result<> set_inner_size(host::Size size, host::Pixels) override { return write(state.size, size); }
    Result<> set_minimum_size(host::Size size) override { return write(state.minimum_size, size); }
    Result<> center() override { return write(state.centered, true); }
    Result<> close() override;

private:
    template <typename T>
    Result<T> read(const T& member) const
    {
        const std::scoped_lock lock(mutex_);
        if (closed_)
            return fail("window not found");
        return member;
    }

    template <typename T>
    Result<> write(T& member, const T& value)
    {
        const std::scoped_lock lock(mutex_);
        if (closed_)
            return fail("window not found");
        member = value;
        return {};
    }

    HeadlessApp& app_;
    host::ProductWindowSpec spec_;
    mutable std::mutex mutex_;
    bool closed_ = false;
};

// An application without a display. It begins with a visible window "main"; callbacks run on the calling thread.
class HeadlessApp final : public host::App {
public:
    HeadlessApp();

    // The JSON payloads sent under that name, oldest first.
    std::vector<std::string> events(std::string_view event) const;
    std::optional<int> exit_status() const;
    std::shared_ptr<HeadlessWindow> window(std::string_view label); // Null when there is none.

    // Set these before the operation under test runs.
    std::function<void(std::string_view event, const std::string& payload_json)> on_event;
    std::optional<Error> window_refusal;       // What open_product_window fails with.
    std::function<void()> before_window_opens; // What the main thread would do first.

    void emit(std::string_view event, std::string payload_json) override;
    std::vector<std::shared_ptr<host::Window>> windows() override;
    Result<std::shared_ptr<host::Window>> open_product_window(host::ProductWindowSpec spec) override;
    void exit(int status) override;

private:
    friend HeadlessWindow;
    void destroy(HeadlessWindow& window);

    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<host::Window>> windows_;
    std::vector<std::pair<std::string, std::string>> events_;
    std::optional<int> exit_status_;
};

} // namespace velmora
