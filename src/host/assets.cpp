#include "host/assets.h"

#include "common/text.h"
#include "common/url.h"

#include <array>

namespace velmora::host {
namespace {

constexpr auto CONTENT_TYPES = std::to_array<std::pair<std::string_view, std::string_view>>({
    {".css", "text/css"},
    {".gif", "image/gif"},
    {".htm", "text/html"},
    {".html", "text/html"},
    {".ico", "image/x-icon"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript"},
    {".json", "application/json"},
    {".mjs", "text/javascript"},
    {".mp3", "audio/mpeg"},
    {".mp4", "video/mp4"},
    {".ogg", "audio/ogg"},
    {".otf", "font/otf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain"},
    {".wasm", "application/wasm"},
    {".wav", "audio/wav"},
    {".webm", "video/webm"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".xml", "application/xml"},
});

std::string_view content_type_of(const Path& file)
{
    const auto extension = ascii_lower(file.extension().native());
    for (const auto& [known, type] : CONTENT_TYPES) {
        if (known == extension)
            return type;
    }
    return "application/octet-stream";
}

// "scheme://host/a%20b/?query" gives "/a b"; the origin's root gives "".
std::string requested_path(std::string_view url)
{
    url = url.substr(0, url.find_first_of("?#"));
    if (url.ends_with('/'))
        url.remove_suffix(1);
    const auto path_start = url.find('/', url.find("//") + 2);
    return path_start == std::string_view::npos ? "" : percent_decode(url.substr(path_start));
}

} // namespace

std::optional<EmbeddedAsset> find_embedded_asset(EmbeddedFiles files, std::string_view url)
{
    const auto path = requested_path(url);
    for (const auto& key : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
        if (auto body = read_embedded_file(files, key))
            return EmbeddedAsset{std::move(*body), content_type_of(key)};
    }
    return std::nullopt;
}

std::optional<FolderAsset> find_folder_asset(const Path& folder, std::string_view url)
{
    const auto path = requested_path(url);
    if (path.contains('\0'))
        return std::nullopt;
    Path wanted = folder.native() + path;
    if (is_folder(wanted))
        wanted /= "index.html";

    const auto file = resolve_path(wanted);
    if (!file || !lies_inside(*file, folder) || !is_file(*file))
        return std::nullopt;
    return FolderAsset{*file, content_type_of(wanted)};
}

} // namespace velmora::host
