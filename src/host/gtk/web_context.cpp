#include "host/gtk/web_context.h"

#include "common/build_settings.h"
#include "common/text.h"
#include "host/origins.h"
#include "os/files.h"
#include "os/process.h"
#include "storage/folders.h"
#include "storage/logs.h"

namespace velmora::host {
namespace {

// WebKit aborts when its sandbox cannot start, as in most containers, so ask the sandbox program first.
bool sandbox_is_available()
{
    const auto trial = os::run_and_capture(
        {"bwrap", "--unshare-all", "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "true"});
    return trial && trial->succeeded;
}

// A browser's Back, Reload and Open Link make no sense here; Copy and Paste do.
gboolean suppress_browser_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* target)
{
    return !webkit_hit_test_result_context_is_editable(target) && !webkit_hit_test_result_context_is_selection(target);
}

// No page here saves files: the back end writes exports itself. WebKit would put whatever a page offers into the
// Downloads folder unasked, over a file of the same name.
void refuse_download(WebKitWebContext*, WebKitDownload* download)
{
    // A page may offer files without end, and each line would stay on the disk.
    constexpr int MOST_NOTED = 20;
    static int noted = 0; // Signals come on the main thread alone.
    webkit_download_cancel(download);
    if (noted == MOST_NOTED)
        return;
    // The rest of an address may hold the file itself, or a secret.
    const auto url = text_or_empty(webkit_uri_request_get_uri(webkit_download_get_request(download)));
    best_effort(append_installation_log(programdata_root(),
        fmt::format("Web view download refused: {}{}", first_characters(origin_of(url), 200),
            ++noted == MOST_NOTED ? " (later refusals are not logged)" : "")));
}

} // namespace

Result<Object<WebKitWebContext>> make_web_context()
{
    const auto data = TRY(app_data_dir()) / "webview";
    const auto cache = TRY(app_cache_dir()) / "webview";
    best_effort(os::take_private_folder(data));

    const Object<WebKitWebsiteDataManager> storage(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    Object<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(storage.get()));
    webkit_web_context_set_sandbox_enabled(context.get(), sandbox_is_available());
    // Any other model keeps a closed product's process, and its decrypted files, in memory for a next visit.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(context.get(), "download-started", G_CALLBACK(refuse_download), nullptr);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    for (const char* scheme : {PLATFORM_SCHEME, PRODUCT_SCHEME}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    return context;
}

WebKitWebView* make_web_view(WebKitWebContext* context, const std::string& startup_script)
{
    const gboolean automated = webkit_web_context_is_automation_allowed(context);
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", automated, nullptr));

    const Handle<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(startup_script.c_str(),
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script.get());

    // WebDriver has no way to read the console.
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), automated);
    if (PRODUCTION_MODE)
        g_signal_connect(view, "context-menu", G_CALLBACK(suppress_browser_menu), nullptr);
    return view;
}

} // namespace velmora::host
