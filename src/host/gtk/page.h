#pragma once

#include "host/gtk/handles.h"

#include <webkit2/webkit2.h>

#include <string>

namespace velmora::host {

// The web view of one window: what it is served, and where it may go. Main thread only.
class Page {
public:
    // Gives each request for one of our schemes to the page that made it, and so never to another.
    static void route_requests(WebKitWebContext* context);

    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    virtual ~Page();

    WebKitWebView* view() const { return view_.get(); }
    void load(); // Begins with index.html.

protected:
    struct Response {
        Object<GInputStream> body; // Null for "not found".
        std::string_view content_type;
    };

    Page(WebKitWebContext* context, std::string origin, const std::string& startup_script);

    // Only for addresses of the page's own origin.
    virtual Response respond(std::string_view url) = 0;
    virtual bool may_navigate_to(std::string_view url) = 0;

private:
    void serve(WebKitURISchemeRequest* request);
    gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

    Object<WebKitWebView> view_;
    std::string origin_;
};

} // namespace velmora::host
