#pragma once

#include "common/url.h"
#include "json/value.h"

// The public catalogue of Platform releases: how to ask it, and how to read what it says.
namespace velmora {

Result<Url> platform_release_catalog_url(std::string_view channel);

// A release in the catalogue's words, not yet checked. What it does not say is empty.
struct PlatformRelease {
    std::string version;
    std::string channel;
    std::string installer_url;
    std::string installer_filename;
    uint64_t installer_size = 0;
    std::string sha256;
    std::string signature;
    std::string signing_key_id;
    bool mandatory = false;
    std::string notes;
    std::string published_at;
};

// Lenient, since the catalogue has spelled each value in several ways.
PlatformRelease read_platform_release(const json::Value& reply);

// The names of the values without which nothing can be downloaded and proved.
std::vector<std::string> missing_installer_fields(const PlatformRelease& release);

// Gives the release with its URL and file name in the form in which they are safe to use.
Result<PlatformRelease> validate_installer_fields(PlatformRelease release);

} // namespace velmora
