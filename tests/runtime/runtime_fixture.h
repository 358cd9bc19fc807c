#pragma once

#include "records/registry.h"
#include "records/runtime.h"
#include "support/headless_app.h"
#include "support/package_builder.h"
#include "support/sandbox.h"

namespace velmora {

// A signed-in customer, and an application without a display.
class Runtime : public Sandbox {
protected:
    Runtime();

    // Lays the package down as an installation of the product would.
    static void install(const std::string& id, const std::vector<RawEntry>& package);
    static void install(const std::string& id) { install(id, current_package({.product_id = id, .product_name = id})); }
    static ProductPackageRecord record_of(std::string_view id);

    Result<ProtectedLaunchResult> launch(std::string_view id);

    // The folders of decrypted files.
    static std::vector<Path> runs_of(std::string_view id);
    // Whether any process holds the product's cache in use, as a launch does for as long as its run lasts.
    static bool cache_in_use(std::string_view id);
    // One member of each line of a log in the workspace.
    static std::vector<std::string> logged(std::string_view log, std::string_view member);

    HeadlessApp app;
};

} // namespace velmora
