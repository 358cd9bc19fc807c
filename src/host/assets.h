#pragma once

#include "common/file.h"
#include "host/embedded_files.h"

// What a page gets when it asks for an address of its own origin.
namespace velmora::host {

struct EmbeddedAsset {
    std::string body;
    std::string_view content_type;
};

// An unknown path gets the entry page.
std::optional<EmbeddedAsset> find_embedded_asset(EmbeddedFiles files, std::string_view url);

struct FolderAsset {
    Path file;
    std::string_view content_type;
};

// Only a plain file that really lies inside the folder.
std::optional<FolderAsset> find_folder_asset(const Path& folder, std::string_view url);

} // namespace velmora::host
