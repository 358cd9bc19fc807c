/*
 * Carries window operations to the main thread and bridges the gap between asking for a geometry
 * and getting it. Setters record the wanted position or size and apply it; getters prefer that
 * record to what GTK reports. A configure event for a shown window clears it, and a return from
 * the maximised state applies it again. Positions are physical pixels for callers and logical ones
 * inside.
 */
#include "host/gtk/desktop_window.h"

#include "host/gtk/handles.h"
#include "host/gtk/main_thread.h"

#include <gdk/gdkx.h>

#include <algorithm>

namespace velmora::host {
namespace {

// X11 counts in 16 bits, and a larger window ends the connection.
constexpr uint32_t LARGEST_EXTENT = 16384;

GdkRectangle work_area_of(GtkWidget* widget)
{
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkWindow* surface = gtk_widget_get_window(widget);
    // A window that is not realised has no surface yet, so the primary monitor stands in, or the
    // first one where none is primary.
    GdkMonitor* monitor =
        surface ? gdk_display_get_monitor_at_window(display, surface) : gdk_display_get_primary_monitor(display);
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor ? monitor : gdk_display_get_monitor(display, 0), &area);
    return area;
}

// A window manager refuses the focus to a request that is older than the user's last input elsewhere.
uint32_t current_time(GtkWidget* widget)
{
    GdkWindow* surface = gtk_widget_get_window(widget);
    return GDK_IS_X11_WINDOW(surface) ? gdk_x11_get_server_time(surface) : GDK_CURRENT_TIME;
}

} // namespace

// The check for an open window runs in the same main-thread work as the operation, so destroy()
// cannot come between them. Work without a result yields a successful Result<>.
template <typename Work>
auto DesktopWindow::while_open(Work work) const
{
    using Value = std::invoke_result_t<Work>;
    return call_on_main_thread([&]() -> Result<Value> {
        if (!window_)
            return fail("window not found");
        if constexpr (std::is_void_v<Value>)
            return work(), Result<>{};
        else
            return work();
    });
}

DesktopWindow::DesktopWindow(
    std::string label, const std::string& title, Size logical_size, GtkWidget* content, Callbacks callbacks)
    : label_(std::move(label))
    , callbacks_(std::move(callbacks))
    , window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)))
{
    gtk_window_set_title(window_, title.c_str());
    gtk_window_set_role(window_, label_.c_str());
    gtk_window_set_default_size(window_, static_cast<int>(logical_size.width), static_cast<int>(logical_size.height));
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window_), content);
    // Shows the content alone; the window stays hidden until show().
    gtk_widget_show(content);
    gtk_widget_grab_focus(content);

    connect<&DesktopWindow::on_delete>(window_, "delete-event", this);
    connect<&DesktopWindow::on_configure>(window_, "configure-event", this);
    connect<&DesktopWindow::on_state_changed>(window_, "window-state-event", this);
}

void DesktopWindow::destroy()
{
    if (!window_)
        return;
    // Disconnected first, so that events from the teardown do not reach this object. The pointer
    // is cleared before GTK destroys the widget, which makes a nested or second destroy() return
    // at once.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(std::exchange(window_, nullptr)));
    // The callback may let go of this object, and so of itself.
    std::exchange(callbacks_, {}).on_destroyed(*this);
}

Result<bool> DesktopWindow::is_visible() const
{
    return while_open([&] { return is_shown(); });
}

Result<bool> DesktopWindow::is_maximized() const
{
    return while_open([&] { return maximized_; });
}

Result<Position> DesktopWindow::outer_position() const
{
    return while_open([&] {
        // At scale 2, a logical position of 100, 50 is reported as 200, 100.
        const auto [x, y] = logical_position();
        return Position{x * scale(), y * scale()};
    });
}

Result<Size> DesktopWindow::inner_size() const
{
    return while_open([&] {
        const auto [width, height] = logical_size();
        const auto factor = static_cast<uint32_t>(scale());
        return Size{width * factor, height * factor};
    });
}

Result<> DesktopWindow::show()
{
    return while_open([&] {
        gtk_widget_show(widget());
        apply_wanted_geometry(); // For a window that has been shown before, GTK forgets what it was told meanwhile.
    });
}

Result<> DesktopWindow::hide()
{
    return while_open([&] {
        // Saved while GTK still knows it, for show() to restore. A second hide() must not
        // overwrite it, and the place of a maximised window is not one to return to.
        if (is_shown() && !maximized_)
            wanted_position_ = logical_position();
        gtk_widget_hide(widget());
    });
}

Result<> DesktopWindow::unminimize()
{
    return while_open([&] { gtk_window_deiconify(window_); });
}

Result<> DesktopWindow::focus()
{
    return while_open([&] {
        // Presenting a hidden window would show it.
        if (is_shown())
            gtk_window_present_with_time(window_, current_time(widget()));
    });
}

Result<> DesktopWindow::set_maximized(bool maximized)
{
    return while_open([&] {
        // Recorded before the window manager answers. on_configure tells from the difference to
        // GTK's own state that a return to normal size is still under way.
        maximized_ = maximized;
        (maximized ? gtk_window_maximize : gtk_window_unmaximize)(window_);
    });
}

Result<> DesktopWindow::set_always_on_top(bool enabled)
{
    return while_open([&] { gtk_window_set_keep_above(window_, enabled); });
}

Result<> DesktopWindow::set_title(const std::string& title)
{
    return while_open([&] { gtk_window_set_title(window_, title.c_str()); });
}

Result<> DesktopWindow::set_outer_position(Position position)
{
    return while_open([&] {
        // Whole-number division: at scale 2, 101 becomes 50 and reads back as 100.
        wanted_position_ = Position{position.x / scale(), position.y / scale()};
        apply_wanted_geometry();
    });
}

Result<> DesktopWindow::set_inner_size(Size size, Pixels unit)
{
    return while_open([&] {
        const auto factor = unit == Pixels::Physical ? static_cast<uint32_t>(scale()) : 1;
        // At scale 2, 1 physical pixel would become 0 and is raised to 1; 40000 logical pixels are
        // cut to 16384.
        const auto extent = [&](uint32_t pixels) { return std::clamp(pixels / factor, 1U, LARGEST_EXTENT); };
        wanted_size_ = Size{extent(size.width), extent(size.height)};
        // The resize below may be dropped while the window is still maximised. The wanted size is
        // already recorded, so on_state_changed can repeat it.
        if (maximized_)
            best_effort(set_maximized(false));
        apply_wanted_geometry();
    });
}

Result<> DesktopWindow::set_minimum_size(Size logical_size)
{
    return while_open([&] {
        GdkGeometry limits{
            .min_width = static_cast<int>(logical_size.width),
            .min_height = static_cast<int>(logical_size.height),
        };
        gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
    });
}

Result<> DesktopWindow::center()
{
    return while_open([&] {
        const auto area = work_area_of(widget());
        const auto [width, height] = logical_size();
        // An 800 pixel window in a 1920 pixel area starts 560 from its left edge. One larger than
        // the area starts at the edge itself, not outside it.
        wanted_position_ = Position{
            area.x + std::max(0, area.width - static_cast<int>(width)) / 2,
            area.y + std::max(0, area.height - static_cast<int>(height)) / 2,
        };
        apply_wanted_geometry();
    });
}

Result<> DesktopWindow::close()
{
    return while_open([&] { on_delete(nullptr); });
}

Position DesktopWindow::logical_position() const
{
    Position position;
    gtk_window_get_position(window_, &position.x, &position.y);
    // GTK's answer counts only when no request is pending.
    return wanted_position_.value_or(position);
}

Size DesktopWindow::logical_size() const
{
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    return wanted_size_.value_or(Size{static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
}

// Leaves the wanted values set, since the window manager may yet ignore the request; on_configure
// clears them.
void DesktopWindow::apply_wanted_geometry()
{
    if (wanted_size_) {
        gtk_window_resize(window_, static_cast<int>(wanted_size_->width), static_cast<int>(wanted_size_->height));
        // GTK would keep the request for the next frame, and drop it if the answer to a move came first.
        if (gtk_widget_get_mapped(widget()))
            gtk_container_check_resize(GTK_CONTAINER(window_));
    }
    if (wanted_position_) {
        // Takes back the centring that the constructor asked for.
        gtk_window_set_position(window_, GTK_WIN_POS_NONE);
        gtk_window_move(window_, wanted_position_->x, wanted_position_->y);
    }
}

gboolean DesktopWindow::on_delete(GdkEvent*)
{
    // The window is still open here, so the callback can query it. Stopping the event afterwards
    // keeps GTK from destroying the window itself. close() comes this way too, with no event.
    callbacks_.on_close_requested(*this);
    destroy();
    return GDK_EVENT_STOP;
}

gboolean DesktopWindow::on_configure(GdkEventConfigure*)
{
    // Between the request to unmaximise and its completion, events still describe the maximised
    // window. Clearing the wanted geometry then would leave on_state_changed nothing to apply.
    const bool leaving_maximized = !maximized_ && gtk_window_is_maximized(window_);
    if (is_shown() && !leaving_maximized) {
        wanted_position_.reset();
        wanted_size_.reset();
    }
    return GDK_EVENT_PROPAGATE;
}

gboolean DesktopWindow::on_state_changed(GdkEventWindowState* event)
{
    // Hiding takes the state away too, but GTK brings it back with the window.
    if (is_shown() && (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)) {
        // Also follows changes made by the user or the window manager, not just set_maximized().
        maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        if (!maximized_)
            apply_wanted_geometry();
    }
    return GDK_EVENT_PROPAGATE;
}

} // namespace velmora::host
