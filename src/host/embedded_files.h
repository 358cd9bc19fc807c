#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora::host {

struct EmbeddedFile {
    std::string_view key; // "/modules/dashboard.js"
    std::string_view brotli_stream;
};

// Made at build time by velmora_embed_files.
using EmbeddedFiles = std::span<const EmbeddedFile>;

// Nothing for an unknown key, and for a stream that does not decode.
std::optional<std::string> read_embedded_file(EmbeddedFiles files, std::string_view key);

} // namespace velmora::host
