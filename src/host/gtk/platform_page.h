#pragma once

#include "host/bridge.h"
#include "host/embedded_files.h"
#include "host/gtk/page.h"

namespace velmora::host {

// Our own page, in window "main": served from the embedded files, and the bridge's transport.
class PlatformPage final : public Page {
public:
    PlatformPage(WebKitWebContext* context, App& app, Bridge& bridge, EmbeddedFiles files);
    ~PlatformPage() override;

    void deliver_event(std::string_view event, std::string_view payload_json);

private:
    Response respond(std::string_view url) override;
    bool may_navigate_to(std::string_view url) override;
    gboolean on_message(JSCValue* message, WebKitScriptMessageReply* reply);
    void on_load_changed(WebKitLoadEvent event);
    WebKitUserContentManager* content_manager() const { return webkit_web_view_get_user_content_manager(view()); }

    App& app_;
    Bridge& bridge_;
    EmbeddedFiles files_;
};

} // namespace velmora::host
