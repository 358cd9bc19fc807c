#include "host/gtk/platform_page.h"

#include "common/build_settings.h"
#include "common/text.h"
#include "host/assets.h"
#include "host/gtk/main_thread.h"
#include "host/origins.h"

namespace velmora::host {
namespace {

// The promise of one call. Made, settled and released on the main thread.
//
// It holds no script value: WebKit lets go of its script context after ten quiet seconds, and a value made in that
// one would tear its engine down under the next. So every answer is an error message, whose sign tells bridge.js a
// reply from a rejection, and whose JSON keeps any byte of the text.
class Promise {
public:
    explicit Promise(WebKitScriptMessageReply* reply)
        : reply_(webkit_script_message_reply_ref(reply))
    {
    }

    void settle(const Result<std::string>& outcome) const
    {
        const auto text =
            outcome ? '+' + to_utf8_lossy(*outcome) : '-' + json::compact(to_utf8_lossy(outcome.error().text));
        webkit_script_message_reply_return_error_message(reply_.get(), text.c_str());
    }

private:
    Handle<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
};

Bridge::Reply reply_to(Promise promise)
{
    return [pending = std::move(promise)](Result<std::string> outcome) mutable {
        send_to_main_thread([answered = std::move(pending), answer = std::move(outcome)] { answered.settle(answer); });
    };
}

} // namespace

PlatformPage::PlatformPage(WebKitWebContext* context, App& app, Bridge& bridge, EmbeddedFiles files)
    : Page(context, std::string(PLATFORM_ORIGIN), bridge.client_script())
    , app_(app)
    , bridge_(bridge)
    , files_(files)
{
    WebKitSettings* settings = webkit_web_view_get_settings(view());
    // Without it, copying fails once a click has waited for a command.
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    // Cards and text gain nothing from OpenGL. It costs 75 MiB, and seconds where there is no graphics card.
    // A driver keeps it: without, its screenshot of a page at rest never comes.
    if (!webkit_web_view_is_controlled_by_automation(view()))
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, !PRODUCTION_MODE);

    connect<&PlatformPage::on_load_changed>(view(), "load-changed", this);
    connect<&PlatformPage::on_message>(content_manager(), "script-message-with-reply-received::host", this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager(), "host", nullptr);
}

PlatformPage::~PlatformPage()
{
    g_signal_handlers_disconnect_by_data(content_manager(), this);
    bridge_.forget_subscriptions();
}

void PlatformPage::deliver_event(std::string_view event, std::string_view payload_json)
{
    const auto call = to_utf8_lossy(fmt::format(
        "__HOST_DELIVER__({}, {})", json::compact(std::string(event)), json::compact(std::string(payload_json))));
    webkit_web_view_evaluate_javascript(view(), call.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

Page::Response PlatformPage::respond(std::string_view url)
{
    const auto asset = find_embedded_asset(files_, url);
    if (!asset)
        return {};
    const auto body = copy_to_bytes(asset->body);
    return {Object<GInputStream>(g_memory_input_stream_new_from_bytes(body.get())), asset->content_type};
}

bool PlatformPage::may_navigate_to(std::string_view url)
{
    return main_window_may_load(url);
}

gboolean PlatformPage::on_message(JSCValue* message, WebKitScriptMessageReply* reply)
{
    if (jsc_value_is_string(message)) {
        const OwnedText text(jsc_value_to_string(message));
        bridge_.receive(text_or_empty(text.get()), app_.find_window(MAIN_WINDOW),
            text_or_empty(webkit_web_view_get_uri(view())), reply_to(Promise(reply)));
    }
    return TRUE;
}

void PlatformPage::on_load_changed(WebKitLoadEvent event)
{
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    bridge_.forget_subscriptions();
    // The top frame took an address that only an inner one should: the empty about:srcdoc.
    if (!has_origin(text_or_empty(webkit_web_view_get_uri(view())), PLATFORM_ORIGIN))
        load();
}

} // namespace velmora::host
