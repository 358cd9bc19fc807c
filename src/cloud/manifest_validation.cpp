/*
 * Checks a parsed manifest and brings it into one settled form. It is taken by value and altered
 * on the way: words get their listed spelling, a product without releases may be given one, and
 * the top release is copied back into its product. A synthesised release passes the same checks as
 * a listed one, and ranking waits until all have passed. The first failure ends the run, so one
 * bad release rejects the whole manifest.
 */
#include "cloud/manifest_validation.h"

#include "cloud/cloud_url.h"
#include "common/build_settings.h"
#include "common/bytes.h"
#include "common/text.h"
#include "common/version.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace velmora {
namespace {

// The spellings that remain after validation: "Beta" is stored as "BETA", while a package type
// such as "ZIP" becomes "zip".
constexpr std::string_view STATES[] = {"ACTIVE", "BETA", "COMING_SOON", "DEPRECATED", "DISABLED"};
constexpr std::string_view VISIBILITIES[] = {"PUBLIC", "PRIVATE", "LICENSED"};
constexpr std::string_view CHANNELS[] = {"STABLE", "BETA", "HOTFIX", "LEGACY", "CUSTOM", "UPGRADE", "DEVELOPMENT"};
constexpr std::string_view POLICIES[] = {"RECOMMENDED", "MANDATORY", "OPTIONAL", "CRITICAL"};
constexpr std::string_view PACKAGE_TYPES[] = {"qzp", "zip", "exe"};

// Gives the value the spelling that it has in the set. False when it is not in there.
bool normalise(std::string& value, std::span<const std::string_view> accepted)
{
    const auto match = std::ranges::find_if(accepted, [&](auto word) { return equals_ignoring_case(word, value); });
    if (match == accepted.end())
        return false;
    value = *match;
    return true;
}

// An id is refused rather than brought into form: "scan-2" passes, "Scan_2" does not.
bool is_product_id(std::string_view id)
{
    return !id.empty() && id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string_view::npos;
}

bool is_package_file(std::string_view name)
{
    // The last dot decides: "tool.v2.ZIP" ends in "ZIP" and passes, while a name without a dot has
    // an empty ending and fails. Only this copy is normalised, so the file name keeps its own
    // case.
    const auto dot = name.rfind('.');
    auto ending = std::string(dot == std::string_view::npos ? "" : name.substr(dot + 1));
    return normalise(ending, PACKAGE_TYPES);
}

Result<bool> release_supports_platform_version(const PackageReleaseEntry& release, Version platform)
{
    // An open end lets every platform in.
    const auto bound = [&](const std::optional<std::string>& text) -> Result<Version> {
        return !text || is_blank(*text) ? platform : parse_semantic_version(*text);
    };
    // Both ends are inclusive: from 2.0.0 to 3.1.0, platform 3.1.0 is still supported. An open end
    // becomes the platform itself, which makes its comparison true. A bound that cannot be parsed
    // is an error, not an unsupported release.
    const auto minimum = TRY(bound(release.minimum_platform));
    const auto maximum = TRY(bound(release.maximum_platform));
    return minimum <= platform && platform <= maximum;
}

Result<> validate_release(PackageReleaseEntry& release, const std::string& product_id, Version platform)
{
    if (is_blank(release.package_id))
        return fail("{} release packageId is required.", product_id);
    if (release.revision == 0)
        return fail("{} release has invalid revision.", product_id);
    // Only asks whether the version can be parsed; the text stays as it was written.
    TRY(parse_semantic_version(release.version));
    if (!is_package_file(release.package_file))
        return fail("{} packageFile must end with .qzp, .zip or .exe.", product_id);
    if (!normalise(release.package_type, PACKAGE_TYPES))
        return fail("{} has invalid packageType.", product_id);
    if (release.package_size == 0)
        return fail("{} packageSize must be greater than zero.", product_id);
    if (!is_sha256_hex(release.sha256))
        return fail("{} has invalid SHA-256.", product_id);
    TRY(validate_cloud_url(release.package_url));
    if (!normalise(release.channel, CHANNELS))
        return fail("{} has invalid release channel.", product_id);
    if (!normalise(release.policy, POLICIES))
        return fail("{} has invalid release policy.", product_id);
    // A release outside the platform's range is no error. It stays in the manifest, marked as
    // unsupported.
    release.platform_supported = TRY(release_supports_platform_version(release, platform));
    return {};
}

// A product and a release describe a package with the same members, the revision apart.
void copy_package(const auto& from, auto& to)
{
    to.version = from.version;
    to.package_id = from.package_id;
    to.package_file = from.package_file;
    to.package_type = from.package_type;
    to.package_url = from.package_url;
    to.download_authorization = from.download_authorization;
    to.package_size = from.package_size;
    to.sha256 = from.sha256;
    to.minimum_platform = from.minimum_platform;
    to.maximum_platform = from.maximum_platform;
}

// Older manifests list no releases and describe one package in the product itself.
PackageReleaseEntry synthesise_release(const ProductManifestEntry& product)
{
    // The package_version becomes the revision, so a product with package_version 0 is refused
    // later by validate_release.
    PackageReleaseEntry release{
        .revision = product.package_version,
        .title = fmt::format("{} {}", product.name, product.version),
        .description = product.description,
        .channel = "STABLE",
        .policy = "OPTIONAL",
        .install_mode = "UPGRADE",
        .recommended = true,
        .storage_provider = "LOCAL",
        .download_provider = "LOCAL_GATEWAY",
        .file_status = "AVAILABLE",
        .release_status = "CURRENT",
    };
    copy_package(product, release);
    // Comes after copy_package, which would overwrite it. A product "scan" with package_version 3
    // gets "legacy-scan-r3"; left blank, the id would be refused.
    if (is_blank(release.package_id))
        release.package_id = fmt::format("legacy-{}-r{}", product.id, product.package_version);
    if (is_blank(release.package_type))
        release.package_type = "qzp";
    return release;
}

// Sorts by the pair of recommended and revision, greatest first: (true, 3), (true, 1), (false, 9).
// So a recommended release beats a higher revision, and platform_supported plays no part.
void promote_primary_release(ProductManifestEntry& product)
{
    // Recommended ones first, then by revision. A multimap keeps equals in their order.
    std::multimap<std::pair<bool, uint64_t>, PackageReleaseEntry, std::greater<>> ranked;
    for (auto& release : product.releases)
        ranked.emplace(std::pair(release.recommended, release.revision), std::move(release));
    // The releases were moved out but the vector kept its size, so there is a place for each to
    // move back into.
    std::ranges::transform(ranked, product.releases.begin(), [](auto& entry) { return std::move(entry.second); });

    // Overwrites what the product said of its own package, so that it agrees with its first
    // release. The list must not be empty, which validate_product sees to.
    copy_package(product.releases.front(), product);
    product.package_version = product.releases.front().revision;
}

Result<> validate_product(ProductManifestEntry& product, Version platform)
{
    if (!normalise(product.state, STATES))
        return fail("{} has invalid state.", product.id);
    if (!normalise(product.visibility, VISIBILITIES))
        return fail("{} has invalid visibility.", product.id);
    // A product with neither releases nor a package file is valid and stays without releases.
    if (product.releases.empty() && !is_blank(product.package_file))
        product.releases.push_back(synthesise_release(product));

    std::unordered_set<std::string> package_ids;
    for (auto& release : product.releases) {
        TRY(validate_release(release, product.id, platform));
        // The set is made anew for each product, so a package id must be unique within its product
        // only.
        if (!package_ids.insert(release.package_id).second)
            return fail("{} has duplicate packageId {}.", product.id, release.package_id);
    }
    if (!product.releases.empty())
        promote_primary_release(product);
    return {};
}

} // namespace

Result<CloudProductManifest> validate_cloud_product_manifest(CloudProductManifest manifest)
{
    if (manifest.manifest_version != 1 && manifest.manifest_version != 2)
        return fail("Unsupported manifestVersion {}.", manifest.manifest_version);
    if (is_blank(manifest.generated_at))
        return fail("Manifest generatedAt is required.");

    const auto platform = TRY(parse_semantic_version(PLATFORM_VERSION));
    std::unordered_set<std::string> ids;
    for (auto& product : manifest.products) {
        // Checked before the rest, because the messages from validate_product name the product by
        // this id.
        if (!is_product_id(product.id))
            return fail("Invalid product id: {}", product.id);
        if (!ids.insert(product.id).second)
            return fail("Duplicate product id: {}", product.id);
        TRY(validate_product(product, platform));
    }
    return manifest;
}

} // namespace velmora
