/*
 * Gives the installation tests a common fixture on top of the sandbox. Its helpers write a built
 * package to the download path, install or verify it through a headless app, and read back the
 * registry, the logs and the folders left on disk.
 */
#pragma once

#include "install/download.h"
#include "install/installation.h"
#include "install/installed_check.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"
#include "storage/folders.h"
#include "support/headless_app.h"
#include "support/package_builder.h"
#include "support/sandbox.h"

#include <algorithm>

namespace velmora {

inline json::Value latest_log(std::string_view name)
{
    return must(json::parse(must(read_file(programdata_root() / "Logs" / fmt::format("{}-latest.json", name)))));
}

class Installing : public Sandbox {
protected:
    // Writes the download anew each time, since a successful installation removes it. Revision 7
    // goes with the file ID "file-7".
    Result<ProtectedInstallationResult> install(const std::vector<RawEntry>& package, uint64_t revision = 1)
    {
        put_file(download, raw_zip(package));
        return install_protected_product_package(app, path_text(download), fmt::format("file-{}", revision), revision);
    }

    Result<InstalledRuntimeIntegrityReport> verify() { return verify_installed_protected_product(app, PRODUCT); }
    // Reads the registry afresh on each call and takes the first product; at() throws when there
    // is none.
    static ProductPackageRecord record() { return read_product_registry().products.at(0); }

    // Every folder that holds files of a release, and every folder that holds nothing.
    static std::vector<std::string> release_folders()
    {
        std::vector<std::string> folders;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(programdata_root())) {
            const auto name = entry.path().lexically_relative(programdata_root()).string();
            // Below TrustedModules a release is known by its depth:
            // "TrustedModules/sample-product/r1" has two slashes.
            if (entry.is_directory()
                && (std::filesystem::is_empty(entry) || name.contains("/releases/")
                    || (name.starts_with("TrustedModules/") && std::ranges::count(name, '/') == 2)))
                folders.push_back(name);
        }
        // These top folders are listed only when empty, and are no remainder of a release.
        std::erase(folders, "ProtectedRuntime");
        std::erase(folders, "TrustedModules");
        std::erase(folders, "PackageCache");
        // The iterator gives no fixed order, and the tests compare whole lists.
        std::ranges::sort(folders);
        return folders;
    }

    static constexpr std::string_view PRODUCT = "sample-product";
    const Path download = package_cache_folder() / "download.zip";
    HeadlessApp app;
};

} // namespace velmora
