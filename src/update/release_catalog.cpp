/*
 * Builds the query address for a release channel and turns the JSON reply into a checked release
 * in two stages. read_platform_release finds the release object and takes each value from the
 * first spelling that yields one, leaving gaps empty, zero or false. validate_installer_fields
 * then rejects missing installer fields and bad forms, and puts the URL and file name into the
 * form their validators return. A caller should therefore go on with the returned release and not
 * with the one it passed in.
 */
#include "update/release_catalog.h"

#include "cloud/cloud_url.h"
#include "common/build_settings.h"
#include "common/package_path.h"
#include "common/text.h"
#include "update/channel.h"
#include "update/signature.h"

#include <filesystem>

namespace velmora {
namespace {

using Keys = std::initializer_list<std::string_view>;

// Tries data.update, data.manifest, update and manifest in that order, then takes the reply itself
// as the release. The pointer leads into the reply, which must outlive it.
const json::Value* release_object(const json::Value& reply)
{
    for (const auto* holder : {&reply["data"], &reply}) {
        for (const auto* key : {"update", "manifest"}) {
            if (const auto* release = holder->find(key))
                return release;
        }
    }
    return &reply;
}

std::optional<uint64_t> as_count(const json::Value& value)
{
    // A count may come as text, and one leading plus is cut off, so "+5242880" gives 5242880. Text
    // that is no number gives nothing, which lets json_first_u64 go on to the next key.
    const auto text = value.as_string();
    return text ? parse_integer<uint64_t>(text->substr(text->starts_with('+') ? 1 : 0)) : value.as_u64();
}

uint64_t json_first_u64(const json::Value& object, Keys keys)
{
    // A count of 0 ends the search like any other, so a result of 0 means either that the
    // catalogue said 0 or that no key held a count.
    for (const auto key : keys) {
        if (const auto count = as_count(object[key]))
            return *count;
    }
    return 0;
}

bool json_first_bool(const json::Value& object, Keys keys)
{
    for (const auto key : keys) {
        if (const auto flag = object[key].as_bool())
            return *flag;
    }
    return false;
}

bool has_installer_extension(const std::filesystem::path& filename)
{
    // Only the last extension counts, in either letter case: "Setup.EXE" passes and
    // "setup.exe.txt" does not.
    const auto extension = ascii_lower(filename.extension().string());
    return extension == ".exe" || extension == ".msi" || extension == ".zip";
}

} // namespace

Result<Url> platform_release_catalog_url(std::string_view channel)
{
    // The name goes into the query unescaped, so it has to be normalised first. A channel that
    // fails there yields no URL.
    const auto name = TRY(normalize_update_channel(channel));
    return validate_cloud_url(fmt::format("https://{}/index.php?option={}&task=api.publicPlatformReleaseCatalog"
                                          "&format=json&channel={}&platform=windows&current_version={}",
        OFFICIAL_DOMAIN, PRODUCT_COMPONENT, ascii_lower(name), PLATFORM_VERSION));
}

PlatformRelease read_platform_release(const json::Value& reply)
{
    const auto& release = *release_object(reply);
    const auto text = [&](Keys keys) { return json::first_nonempty_json_string(release, keys); };
    return {
        .version = text({"latestVersion", "latest_version", "version"}),
        .channel = text({"channel", "releaseChannel", "release_channel"}),
        .installer_url = text({"installerUrl", "installer_url", "downloadUrl", "download_url"}),
        .installer_filename = text({"installerFilename", "installer_filename", "filename"}),
        .installer_size = json_first_u64(release, {"installerSize", "installer_size", "size", "bytes"}),
        .sha256 = ascii_lower(text({"sha256", "installerSha256", "installer_sha256"})),
        .signature = text({"signature", "ed25519Signature", "ed25519_signature"}),
        .signing_key_id = text({"signingKeyId", "signing_key_id", "keyId", "key_id"}),
        .mandatory = json_first_bool(release, {"mandatory", "required"}),
        .notes = text({"releaseNotes", "release_notes", "notes"}),
        .published_at = text({"publishedAt", "published_at", "releasedAt", "released_at"}),
    };
}

std::vector<std::string> missing_installer_fields(const PlatformRelease& release)
{
    const std::pair<std::string_view, std::string_view> required[] = {
        {"installerUrl", release.installer_url},
        {"installerFilename", release.installer_filename},
        {"sha256", release.sha256},
        {"signature", release.signature},
        {"signingKeyId", release.signing_key_id},
    };
    std::vector<std::string> missing;
    for (const auto& [name, value] : required) {
        if (value.empty())
            missing.emplace_back(name);
    }
    return missing;
}

Result<PlatformRelease> validate_installer_fields(PlatformRelease release)
{
    if (const auto missing = missing_installer_fields(release); !missing.empty())
        return fail("The Platform update manifest is missing required fields: {}.", join(missing, ", "));

    release.installer_url = TRY(validate_cloud_url(release.installer_url)).text();
    release.installer_filename = TRY(validate_package_filename(release.installer_filename));
    // The extension is judged on the name that the validator returned, since that is the one kept.
    if (!has_installer_extension(release.installer_filename))
        return fail("The Platform update installer type is not supported.");
    if (!is_sha256_hex(release.sha256))
        return fail("The Platform update manifest SHA-256 is invalid.");
    if (!update_signature_metadata_valid(release.signature, release.signing_key_id))
        return fail("The Platform update signature metadata is missing or invalid.");
    return release;
}

} // namespace velmora
