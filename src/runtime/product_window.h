#pragma once

#include "host/app.h"
#include "os/hold.h"
#include "records/runtime.h"

// A running product's window, from its opening to what becomes of the application when it is gone.
namespace velmora {

// Null when the product does not run.
std::shared_ptr<host::Window> find_product_window(host::App& app, std::string_view product_id);

// The decrypted files of one run, and the hold on its product's cache that keeps a recovery elsewhere from them.
struct RuntimeRun {
    Path folder;
    std::shared_ptr<os::Hold> cache_in_use;
};

// Begins the session, unless the launch was stopped. From then on the window owns the run: when it goes, it removes
// the folder and ends the session, and only then lets the cache go.
Result<> open_product_window(
    host::App& app, const RuntimeSession& session, RuntimeRun run, std::stop_token launch_stop);

// For a product without a window: drops its session, resets its registry record and tells the page. There is a reason
// only when the Platform itself ended the session.
void end_runtime_session(host::App& app, std::string_view product_id, std::optional<std::string_view> reason);

inline constexpr std::string_view PLATFORM_STOP = "platform-stop";

} // namespace velmora
