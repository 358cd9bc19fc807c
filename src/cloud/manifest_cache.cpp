/*
 * Keeps one manifest as a JSON file in the configuration folder. Text that cannot be read, parsed
 * or validated comes back as an error, never as a partial manifest.
 */
#include "cloud/manifest_cache.h"

#include "cloud/manifest_validation.h"
#include "storage/folders.h"
#include "storage/replace_file.h"

namespace velmora {

Result<Path> cloud_manifest_cache_path()
{
    return TRY(app_config_dir()) / "cloud-product-manifest.json";
}

Result<CloudProductManifest> load_cached_cloud_manifest()
{
    const auto path = TRY(cloud_manifest_cache_path());
    const auto text = TRY(read_text_file(path).context("No valid cached manifest is available"));
    auto manifest = TRY(json::parse<CloudProductManifest>(text).context("Cached manifest is invalid"));
    // Works out platform_supported anew for the running Platform, so what the file says of it does
    // not count.
    return validate_cloud_product_manifest(std::move(manifest));
}

Result<> write_cloud_manifest_cache(const CloudProductManifest& manifest)
{
    const auto path = TRY(cloud_manifest_cache_path());
    return replace_file(path, json::pretty(manifest),
        {.write_context = "Cannot write temporary manifest cache", .commit_context = "Cannot activate manifest cache"});
}

Result<> remove_cloud_manifest_cache()
{
    const auto path = TRY(cloud_manifest_cache_path());
    // A file that is not there counts as cleared.
    return is_file(path) ? remove_if_present(path).context("Cannot clear manifest cache") : Result<>();
}

} // namespace velmora
