#include "diagnostics/path_mask.h"

#include "common/text.h"

#include <algorithm>

namespace velmora {
namespace {

// What may go on a file's name; anything else ends a path in a text.
bool is_name_byte(char c)
{
    return is_ascii_alphanumeric(c) || c == '_' || c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// Full stops that end a sentence end the path before them too: "/home/ann." names /home/ann, "/home/ann.old" does not.
bool ends_path(std::string_view text, size_t at)
{
    while (at < text.size() && text[at] == '.')
        ++at;
    return at == text.size() || !is_name_byte(text[at]);
}

} // namespace

LocalPathMask::LocalPathMask(const Path& workspace, const Path& home)
{
    for (const auto& [folder, placeholder] : {std::pair{workspace, WORKSPACE_PLACEHOLDER}, {home, "~"}}) {
        auto path = path_text(folder);
        while (path.ends_with('/'))
            path.pop_back();
        if (path.starts_with('/'))
            folders_.push_back({std::move(path), placeholder});
    }
    std::ranges::sort(folders_, std::ranges::greater(), [](const Folder& folder) { return folder.path.size(); });
}

const LocalPathMask::Folder* LocalPathMask::folder_at(std::string_view text, size_t at) const
{
    if (at > 0 && is_name_byte(text[at - 1]))
        return nullptr;
    const auto found = std::ranges::find_if(folders_, [&](const Folder& folder) {
        return text.substr(at).starts_with(folder.path) && ends_path(text, at + folder.path.size());
    });
    return found == folders_.end() ? nullptr : &*found;
}

std::string LocalPathMask::text(std::string_view original) const
{
    std::string masked;
    size_t done = 0;
    // Every folder begins with "/".
    for (auto at = original.find('/'); at != std::string_view::npos; at = original.find('/', at)) {
        if (const auto* folder = folder_at(original, at)) {
            masked.append(original, done, at - done).append(folder->placeholder);
            done = at += folder->path.size();
        } else {
            ++at;
        }
    }
    return masked.append(original, done);
}

json::Value LocalPathMask::document(const json::Value& original) const
{
    if (folders_.empty())
        return original;
    if (const auto string = original.as_string())
        return text(*string);
    if (original.is_array()) {
        json::Array elements;
        for (const auto& element : original.elements())
            elements.push_back(document(element));
        return elements;
    }
    if (original.is_object()) {
        json::Object members;
        for (const auto& [key, member] : original.members())
            members.emplace(text(key), document(member));
        return members;
    }
    return original;
}

} // namespace velmora
