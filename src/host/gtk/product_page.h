#pragma once

#include "host/app.h"
#include "host/gtk/page.h"

namespace velmora::host {

// Downloaded code. Its web view has no message handler, so there is nothing that it could call.
class ProductPage final : public Page {
public:
    ProductPage(WebKitWebContext* context, App& app, ProductWindowSpec spec);

private:
    Response respond(std::string_view url) override;
    bool may_navigate_to(std::string_view url) override;
    void on_close();

    App& app_;
    ProductWindowSpec spec_;
};

} // namespace velmora::host
