/*
 * Holds the product catalogue as plain records and maps each to JSON. A manifest lists products, a
 * product lists releases, and a release nests its target, signature and download authorization.
 * Each struct is followed by a schema that ties JSON names to members, so a member added to the
 * struct alone is neither read nor written. Few members are required; for the others a missing
 * value reads as the default, which makes checking the content a later step.
 */
#pragma once

#include "json/json.h"

namespace velmora {

struct DownloadAuthorization {
    std::string method;
    std::string package_id;
    json::Value product_id; // The cloud sends a number or a text.
    // 0 both when the cloud sends 0 and when it sends nothing.
    uint64_t revision = 0;

    // Compares every member, so how a product_id of 7 relates to "7" rests on the comparison of
    // json::Value.
    bool operator==(const DownloadAuthorization&) const = default;
};

// JSON names are in camel case and members in snake case. The pairing is by hand, so renaming a
// member leaves the JSON alone, while changing a quoted name breaks stored and received documents.
template <>
inline constexpr auto json::schema<DownloadAuthorization> = json::record(
    "DownloadAuthorization",
    json::defaulted("method", &DownloadAuthorization::method),
    json::defaulted("packageId", &DownloadAuthorization::package_id),
    json::defaulted("productId", &DownloadAuthorization::product_id),
    json::defaulted("revision", &DownloadAuthorization::revision));

// Both members default to empty text, so an empty one means that the release did not say, not that
// it fits everything.
struct ReleaseTarget {
    std::string os;
    std::string architecture;

    bool operator==(const ReleaseTarget&) const = default;
};

template <>
inline constexpr auto json::schema<ReleaseTarget> = json::record(
    "ReleaseTarget",
    json::defaulted("os", &ReleaseTarget::os),
    json::defaulted("architecture", &ReleaseTarget::architecture));

// Describes a signature without containing it: there is no member for the signature bytes, so
// nothing can be verified from this record alone.
struct ReleaseSignature {
    std::string status;
    std::string algorithm;
    std::string key_id;

    bool operator==(const ReleaseSignature&) const = default;
};

template <>
inline constexpr auto json::schema<ReleaseSignature> = json::record(
    "ReleaseSignature",
    json::defaulted("status", &ReleaseSignature::status),
    json::defaulted("algorithm", &ReleaseSignature::algorithm),
    json::defaulted("keyId", &ReleaseSignature::key_id));

// One published release. Reading requires nothing of it; the validation of the manifest does.
struct PackageReleaseEntry {
    std::string package_id;
    // A number of its own beside the textual `version`; a missing one reads as 0.
    uint64_t revision = 0;
    std::string version;
    std::string title;
    std::string description;
    std::string release_notes;
    std::string release_notes_html;
    std::string build_number;
    std::string platform_version;
    std::string channel;
    std::string policy;
    std::string install_mode;
    bool recommended = false;
    // Optional, so that an absent date stays distinct from an empty text. The text is kept as it
    // came; reading does not parse it as a time.
    std::optional<std::string> published_at;
    std::optional<std::string> uploaded_at;
    std::string package_file;
    std::string package_type;
    std::string package_url;
    // No value means that the release came without an authorization, which differs from one whose
    // members are all empty.
    std::optional<DownloadAuthorization> download_authorization;
    // In 64 bits because 32 are too few: MAX_PACKAGE_SIZE is 2 * (2048 + 64) + 64 = 4288 MiB,
    // above the 4096 MiB that 32 bits can count.
    uint64_t package_size = 0;
    std::string sha256;
    // Kept as text. Comparing it as a string would put "10.0" before "9.0", so it has to be parsed
    // as a version first.
    std::optional<std::string> minimum_platform;
    std::optional<std::string> maximum_platform;
    // Not optional, unlike the authorization: a release without a target still has one here, with
    // empty members.
    ReleaseTarget target;
    std::optional<std::string> support_ends_at;
    std::string storage_provider;
    std::string download_provider;
    std::string file_status;
    std::string release_status;
    ReleaseSignature signature;
    // Reading leaves this false, as the schema does not name it. Equality does compare it, so a
    // validated release can differ from the same release freshly read.
    bool platform_supported = false; // In memory only: the validation sets it.

    bool operator==(const PackageReleaseEntry&) const = default;
};

// Unlike the product and manifest schemas, this one has no json::extra member. Everything but
// platform_supported is listed, and all of it is defaulted.
template <>
inline constexpr auto json::schema<PackageReleaseEntry> = json::record(
    "PackageReleaseEntry",
    json::defaulted("packageId", &PackageReleaseEntry::package_id),
    json::defaulted("revision", &PackageReleaseEntry::revision),
    json::defaulted("version", &PackageReleaseEntry::version),
    json::defaulted("title", &PackageReleaseEntry::title),
    json::defaulted("description", &PackageReleaseEntry::description),
    json::defaulted("releaseNotes", &PackageReleaseEntry::release_notes),
    json::defaulted("releaseNotesHtml", &PackageReleaseEntry::release_notes_html),
    json::defaulted("buildNumber", &PackageReleaseEntry::build_number),
    json::defaulted("platformVersion", &PackageReleaseEntry::platform_version),
    json::defaulted("channel", &PackageReleaseEntry::channel),
    json::defaulted("policy", &PackageReleaseEntry::policy),
    json::defaulted("installMode", &PackageReleaseEntry::install_mode),
    json::defaulted("recommended", &PackageReleaseEntry::recommended),
    json::defaulted("publishedAt", &PackageReleaseEntry::published_at),
    json::defaulted("uploadedAt", &PackageReleaseEntry::uploaded_at),
    json::defaulted("packageFile", &PackageReleaseEntry::package_file),
    json::defaulted("packageType", &PackageReleaseEntry::package_type),
    json::defaulted("packageUrl", &PackageReleaseEntry::package_url),
    json::defaulted("downloadAuthorization", &PackageReleaseEntry::download_authorization),
    json::defaulted("packageSize", &PackageReleaseEntry::package_size),
    json::defaulted("sha256", &PackageReleaseEntry::sha256),
    json::defaulted("minimumPlatform", &PackageReleaseEntry::minimum_platform),
    json::defaulted("maximumPlatform", &PackageReleaseEntry::maximum_platform),
    json::defaulted("target", &PackageReleaseEntry::target),
    json::defaulted("supportEndsAt", &PackageReleaseEntry::support_ends_at),
    json::defaulted("storageProvider", &PackageReleaseEntry::storage_provider),
    json::defaulted("downloadProvider", &PackageReleaseEntry::download_provider),
    json::defaulted("fileStatus", &PackageReleaseEntry::file_status),
    json::defaulted("releaseStatus", &PackageReleaseEntry::release_status),
    json::defaulted("signature", &PackageReleaseEntry::signature));

// One product. The members from `version` on describe its package when it lists no releases.
struct ProductManifestEntry {
    // Together with the name, the only member a product must have in the JSON.
    std::string id;
    std::string name;
    std::string description;
    std::string state;
    std::string visibility;
    // Decides where package details come from: when it is empty, the members from `version` on
    // stand in for a release.
    std::vector<PackageReleaseEntry> releases;
    std::string version;
    // A number, apart from the textual `version` above it. A missing one reads as 0.
    uint64_t package_version = 0;
    std::string package_id;
    std::string package_file;
    std::string package_type;
    std::string package_url;
    std::optional<DownloadAuthorization> download_authorization;
    uint64_t package_size = 0;
    std::string sha256;
    std::optional<std::string> minimum_platform;
    std::optional<std::string> maximum_platform;
    // Bound through json::extra instead of a JSON name of its own, and part of equality, so two
    // products can differ in this alone.
    json::Object extra;

    bool operator==(const ProductManifestEntry&) const = default;
};

// A product without "id" or "name" fails to read. Turning another member from defaulted to
// required would also refuse manifests already kept on disk that lack it.
template <>
inline constexpr auto json::schema<ProductManifestEntry> = json::record(
    "ProductManifestEntry",
    json::required("id", &ProductManifestEntry::id),
    json::required("name", &ProductManifestEntry::name),
    json::defaulted("description", &ProductManifestEntry::description),
    json::defaulted("state", &ProductManifestEntry::state),
    json::defaulted("visibility", &ProductManifestEntry::visibility),
    json::defaulted("releases", &ProductManifestEntry::releases),
    json::defaulted("version", &ProductManifestEntry::version),
    json::defaulted("packageVersion", &ProductManifestEntry::package_version),
    json::defaulted("packageId", &ProductManifestEntry::package_id),
    json::defaulted("packageFile", &ProductManifestEntry::package_file),
    json::defaulted("packageType", &ProductManifestEntry::package_type),
    json::defaulted("packageUrl", &ProductManifestEntry::package_url),
    json::defaulted("downloadAuthorization", &ProductManifestEntry::download_authorization),
    json::defaulted("packageSize", &ProductManifestEntry::package_size),
    json::defaulted("sha256", &ProductManifestEntry::sha256),
    json::defaulted("minimumPlatform", &ProductManifestEntry::minimum_platform),
    json::defaulted("maximumPlatform", &ProductManifestEntry::maximum_platform),
    json::extra(&ProductManifestEntry::extra));

// The customer's catalogue, as the cloud sends it and cloud-product-manifest.json keeps it.
struct CloudProductManifest {
    // Required, so the 0 here is only the value of a manifest built in memory, not a sign that the
    // JSON left it out.
    uint32_t manifest_version = 0;
    std::string generated_at;
    // Required as well: a document without "products" is an error and cannot be mistaken for an
    // empty catalogue.
    std::vector<ProductManifestEntry> products;
    json::Object extra;

    bool operator==(const CloudProductManifest&) const = default;
};

// The top level is stricter than the levels below: all three named members are required, so an
// unrelated JSON object does not read as a manifest full of defaults.
template <>
inline constexpr auto json::schema<CloudProductManifest> = json::record(
    "CloudProductManifest",
    json::required("manifestVersion", &CloudProductManifest::manifest_version),
    json::required("generatedAt", &CloudProductManifest::generated_at),
    json::required("products", &CloudProductManifest::products),
    json::extra(&CloudProductManifest::extra));

} // namespace velmora
