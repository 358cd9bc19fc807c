/*
 * Offers the main web view to a WebDriver session when VELMORA_WEBDRIVER is compiled in and the
 * environment asks for it. The context's signal brings the session, whose own signal then asks
 * main_view for the view, so the answer is the one current at that moment.
 */
#include "host/gtk/automation.h"

#include "common/release.h"
#include "host/gtk/handles.h"
#include "os/folders.h"

namespace velmora::host {
namespace {

using MainView = std::function<WebKitWebView*()>;

// Borrows main_view, which belongs to the signal connection on the context.
[[maybe_unused]] void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, MainView* main_view)
{
    const Handle<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), std::string(PLATFORM_NAME).c_str());
    webkit_automation_session_set_application_info(session, info.get());

    const auto create_web_view = +[](WebKitAutomationSession*, MainView* view) { return (*view)(); };
    g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view), main_view);
}

} // namespace

void allow_automation_if_asked([[maybe_unused]] WebKitWebContext* context, [[maybe_unused]] MainView main_view)
{
    if constexpr (VELMORA_WEBDRIVER) {
        if (!os::environment_variable("WEBKIT_INSPECTOR_SERVER"))
            return;
        webkit_web_context_set_automation_allowed(context, TRUE);
        // GLib calls this when the connection goes, which frees the copy made below.
        const auto release = [](void* view, GClosure*) { delete static_cast<MainView*>(view); };
        g_signal_connect_data(context, "automation-started", G_CALLBACK(on_automation_started),
            new MainView(std::move(main_view)), release, G_CONNECT_DEFAULT);
    }
}

} // namespace velmora::host
