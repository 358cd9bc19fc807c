#include "host/gtk/product_page.h"

#include "host/assets.h"
#include "host/gtk/main_thread.h"
#include "host/origins.h"

namespace velmora::host {

ProductPage::ProductPage(WebKitWebContext* context, App& app, ProductWindowSpec spec)
    : Page(context, product_origin(spec.label), spec.startup_script)
    , app_(app)
    , spec_(std::move(spec))
{
    // A product's files are UTF-8 unless they say otherwise.
    webkit_settings_set_default_charset(webkit_web_view_get_settings(view()), "utf-8");
    connect<&ProductPage::on_close>(view(), "close", this);
}

Page::Response ProductPage::respond(std::string_view url)
{
    const auto asset = find_folder_asset(spec_.folder, url);
    if (!asset)
        return {};
    const Object<GFile> file(g_file_new_for_path(asset->file.c_str()));
    return {Object<GInputStream>(G_INPUT_STREAM(g_file_read(file.get(), nullptr, nullptr))), asset->content_type};
}

bool ProductPage::may_navigate_to(std::string_view url)
{
    return product_window_may_load(spec_.label, url) && (!spec_.allows_navigation || spec_.allows_navigation(url));
}

// The page called window.close(). The view cannot go while it is still sending this signal.
void ProductPage::on_close()
{
    post_to_main_thread([window = app_.find_window(spec_.label)] {
        if (window)
            best_effort(window->close());
    });
}

} // namespace velmora::host
