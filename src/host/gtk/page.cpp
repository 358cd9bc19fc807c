/*
 * Answers requests for the two custom URI schemes and rules on where a web view may navigate. One
 * handler per scheme serves the whole context; it finds the page through a pointer kept on the
 * view, and the page's origin decides between serve and refuse. Subclasses supply the content
 * through respond and the verdict through may_navigate_to.
 */
#include "host/gtk/page.h"

#include "host/gtk/web_context.h"
#include "host/origins.h"

namespace velmora::host {
namespace {

constexpr const char* OWNER = "velmora-page";

void refuse(WebKitURISchemeRequest* request)
{
    // Finishing the request does not take the error over, so the handle frees it on return.
    const Handle<GError, g_error_free> error(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "This address belongs to another window."));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

std::string_view destination_of(WebKitPolicyDecision* decision)
{
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    return text_or_empty(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
}

} // namespace

void Page::route_requests(WebKitWebContext* context)
{
    // WebKit wants a plain function pointer, so the lambda captures nothing and looks the page up
    // from the view. A request without a view, or whose page has been destroyed, is refused.
    const auto route = [](WebKitURISchemeRequest* request, void*) {
        WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
        auto* page = view ? static_cast<Page*>(g_object_get_data(G_OBJECT(view), OWNER)) : nullptr;
        if (page && has_origin(webkit_uri_scheme_request_get_uri(request), page->origin_))
            page->serve(request);
        else
            refuse(request);
    };
    for (const char* scheme : {PLATFORM_SCHEME, PRODUCT_SCHEME})
        webkit_web_context_register_uri_scheme(context, scheme, route, nullptr, nullptr);
}

Page::Page(WebKitWebContext* context, std::string origin, const std::string& startup_script)
    : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(make_web_view(context, startup_script))))
    , origin_(std::move(origin))
{
    // The view does not own this pointer, so the destructor has to clear it.
    g_object_set_data(G_OBJECT(view()), OWNER, this);
    connect<&Page::on_decide_policy>(view(), "decide-policy", this);
}

Page::~Page()
{
    // WebKit may hold on to the view a little longer.
    g_object_set_data(G_OBJECT(view()), OWNER, nullptr);
    g_signal_handlers_disconnect_by_data(view(), this);
}

void Page::load()
{
    webkit_web_view_load_uri(view(), (origin_ + "/index.html").c_str());
}

void Page::serve(WebKitURISchemeRequest* request)
{
    auto [body, content_type] = respond(webkit_uri_scheme_request_get_uri(request));
    const bool found = body != nullptr;
    if (!found)
        body.reset(g_memory_input_stream_new());

    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // A string_view need not end in a null character, which the C calls below rely on; the copy
    // does.
    const std::string type(found ? content_type : "text/plain");
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin_.c_str());

    // The length -1 means unknown: WebKit reads the stream to its end.
    const Object<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(body.get(), -1));
    webkit_uri_scheme_response_set_status(response.get(), found ? SOUP_STATUS_OK : SOUP_STATUS_NOT_FOUND, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // The response takes ownership of the headers, so they are not released here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean Page::on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    // A request for a new window is ignored without asking may_navigate_to, since just a
    // navigation action can be allowed.
    const bool allowed =
        type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && may_navigate_to(destination_of(decision));
    (allowed ? webkit_policy_decision_use : webkit_policy_decision_ignore)(decision);
    return TRUE;
}

} // namespace velmora::host
