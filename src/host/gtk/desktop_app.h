#pragma once

#include "host/application.h"
#include "host/bridge.h"
#include "host/gtk/desktop_window.h"
#include "host/gtk/platform_page.h"

namespace velmora::host {

// Owns the windows and the event loop. Workers may use it until the process ends, so it is never destroyed.
class DesktopApp final : public App {
public:
    DesktopApp(const AppDefinition& definition, Object<WebKitWebContext> context);

    void open_main_window();
    int run_event_loop(); // Gives the exit status once every window is gone.
    // Then, before the process ends: serves AppDefinition's unfinished work while it stops.
    void let_work_stop();

    void emit(std::string_view event, std::string payload_json) override;
    std::vector<std::shared_ptr<Window>> windows() override;
    Result<std::shared_ptr<Window>> open_product_window(ProductWindowSpec spec) override;
    void exit(int status) override;

private:
    struct OpenWindow {
        std::shared_ptr<DesktopWindow> window;
        std::unique_ptr<Page> page;
        std::function<void()> on_destroyed;
    };

    std::shared_ptr<DesktopWindow> open_window(const ProductWindowSpec& spec, std::unique_ptr<Page> page);
    void forget_window(DesktopWindow& window);
    Bridge::Toolkit toolkit();

    const AppDefinition& definition_;
    Object<WebKitWebContext> context_;
    Bridge bridge_;
    // Touched by the main thread only.
    std::vector<OpenWindow> windows_;
    PlatformPage* platform_page_ = nullptr;
    std::optional<int> exit_status_;
};

} // namespace velmora::host
