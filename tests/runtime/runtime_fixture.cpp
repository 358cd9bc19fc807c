/*
 * Gives the runtime tests a signed-in application and products that are installed without going
 * through the installer. An installation is a package, a receipt and a registry record that agree
 * on their paths; launches then use it, and the remaining helpers read back what they left on
 * disk, in the registry and in the logs.
 */
#include "runtime_fixture.h"

#include "cloud/session.h"
#include "common/text.h"
#include "os/hold.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"
#include "runtime/launch.h"
#include "storage/folders.h"

namespace velmora {

Runtime::Runtime()
{
    // GoogleTest builds a new fixture for each test, so every test starts signed in, whatever the
    // one before it did.
    set_cloud_auth_state(CloudAuthState{.authenticated = true, .access_token = "secret"});
}

void Runtime::install(const std::string& id, const std::vector<RawEntry>& package)
{
    // The record comes first because the paths of the package and the receipt are derived from it.
    // Its version and build are fixed and need not match the package's contents.
    const ProductPackageRecord record{
        .id = id,
        .name = "Registered " + id,
        .version = "0.9.0",
        .package_type = std::string(PACKAGE_TYPE_CURRENT),
        .entry_point = std::string(INSTALLED_PACKAGE_NAME),
        .installed = true,
        .verified = true,
        .build_number = "r9",
        .install_path = product_releases_folder(id) / "r1",
        .cloud_managed = true,
    };
    put_file(installed_package_path(record), raw_zip(package));
    put_file(install_receipt_path(record), "{}");
    must(change_product_registry([&](ProductPackageState& registry) -> Result<> {
        // Installing an id again replaces its record, so the registry never gets two of one id
        // from here.
        std::erase_if(registry.products, [&](const auto& earlier) { return earlier.id == id; });
        registry.products.push_back(record);
        return {};
    }));
}

ProductPackageRecord Runtime::record_of(std::string_view id)
{
    return must(installed_protected_product(id));
}

Result<ProtectedLaunchResult> Runtime::launch(std::string_view id)
{
    return launch_protected_product_with_cloud_grant(app, id);
}

std::vector<Path> Runtime::runs_of(std::string_view id)
{
    // A cache that does not exist counts as having no runs. The lock file lies among the run
    // folders and is taken out, or it would be counted as one.
    auto runs = list_folder(product_runtime_cache(id)).value_or(std::vector<Path>());
    std::erase(runs, product_runtime_cache(id) / RUNTIME_CACHE_LOCK_NAME);
    return runs;
}

bool Runtime::cache_in_use(std::string_view id)
{
    // Three outcomes: an error, such as one from a missing lock file, and a hold that was obtained
    // both mean not in use; only a hold that was refused means in use.
    const auto alone = os::hold_alone(product_runtime_cache(id) / RUNTIME_CACHE_LOCK_NAME);
    return alone && !*alone;
}

std::vector<std::string> Runtime::logged(std::string_view log, std::string_view member)
{
    // Values keep the order of the log's lines. A missing log or a line that is not JSON fails
    // here and is not skipped.
    const auto text = must(read_file(programdata_root() / "Logs" / log));
    std::vector<std::string> values;
    for (const auto line : split_lines(text))
        values.emplace_back(must(json::parse(line))[member].as_string().value());
    return values;
}

} // namespace velmora
