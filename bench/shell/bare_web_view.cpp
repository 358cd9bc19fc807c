// The least that any program with a web view does: one window, and in it the page that is the only argument.
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

gboolean echo(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply)
{
    // The page gets back the very value it sent, with no conversion to text on the way.
    webkit_script_message_reply_return_value(reply, message);
    return TRUE;
}

gboolean print(WebKitUserContentManager*, JSCValue* message)
{
    g_autofree char* text = jsc_value_to_string(message);
    std::puts(text);
    // When stdout is a pipe it is buffered in blocks, so without the flush the process at the
    // other end could wait for a line that has already been put.
    std::fflush(stdout);
    return TRUE;
}

void add_handler(WebKitWebView* view, const char* name, GCallback handler)
{
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    g_autofree char* signal = g_strconcat("script-message-with-reply-received::", name, nullptr);
    // The handler's name is the signal's detail, so each callback hears its own messages only.
    // Connecting before registering leaves no moment in which a message finds nobody listening.
    g_signal_connect(manager, signal, handler, nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, name, nullptr);
}

} // namespace

int main(int count, char** arguments)
{
    if (count != 2)
        return 2;
    gtk_init(nullptr, nullptr);

    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // Both handlers exist before the page is loaded, so its first script can already post to them.
    add_handler(view, "echo", G_CALLBACK(echo));
    add_handler(view, "print", G_CALLBACK(print));
    webkit_web_view_load_html(view, arguments[1], nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 760);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    gtk_main();
}
