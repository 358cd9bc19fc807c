#pragma once

#include "host/window.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::host {

// A GTK window around one widget. It hides that the window manager acts on requests later, or not at all.
class DesktopWindow final : public Window {
public:
    struct Callbacks {
        std::function<void(DesktopWindow&)> on_close_requested;
        std::function<void(DesktopWindow&)> on_destroyed;
    };

    // Hidden and centred. Main thread only, like destroy().
    DesktopWindow(
        std::string label, const std::string& title, Size logical_size, GtkWidget* content, Callbacks callbacks);

    void destroy(); // Without a close request.

    const std::string& label() const override { return label_; }
    Result<bool> is_visible() const override;
    Result<bool> is_maximized() const override;
    Result<Position> outer_position() const override;
    Result<Size> inner_size() const override;
    Result<> show() override;
    Result<> hide() override;
    Result<> unminimize() override;
    Result<> focus() override;
    Result<> set_maximized(bool maximized) override;
    Result<> set_always_on_top(bool enabled) override;
    Result<> set_title(const std::string& title) override;
    Result<> set_outer_position(Position position) override;
    Result<> set_inner_size(Size size, Pixels unit) override;
    Result<> set_minimum_size(Size logical_size) override;
    Result<> center() override;
    Result<> close() override;

private:
    template <typename Work>
    auto while_open(Work work) const;

    GtkWidget* widget() const { return GTK_WIDGET(window_); }
    int scale() const { return gtk_widget_get_scale_factor(widget()); }
    bool is_shown() const { return gtk_widget_get_visible(widget()); }
    Position logical_position() const;
    Size logical_size() const;
    void apply_wanted_geometry();

    gboolean on_delete(GdkEvent*);
    gboolean on_configure(GdkEventConfigure*);
    gboolean on_state_changed(GdkEventWindowState* event);

    const std::string label_;
    Callbacks callbacks_;
    GtkWindow* window_; // Owned by GTK; null once destroyed.

    // In logical pixels: what was asked for and has not happened yet. GTK misreports the position of a hidden window,
    // and the window manager drops both requests while it is maximised.
    std::optional<Position> wanted_position_;
    std::optional<Size> wanted_size_;
    bool maximized_ = false;
};

} // namespace velmora::host
