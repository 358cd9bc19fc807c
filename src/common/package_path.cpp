#include "common/package_path.h"

#include "common/text.h"

#include <algorithm>

namespace velmora {

Result<std::string> validate_package_relative_path(std::string_view path)
{
    auto normal = replace_all(trim(path), "\\", "/");
    const bool rooted = normal.starts_with('/') || normal.contains(':');
    const bool climbs = normal.contains("../") || normal.ends_with("/..") || normal == "..";
    if (normal.empty() || rooted || climbs || normal.contains("//") || normal.contains('\0'))
        return fail("Unsafe protected package path: {}", path);
    return normal;
}

Result<std::string> validate_package_filename(std::string_view name)
{
    const auto last = trim(name.substr(name.find_last_of("/\\") + 1));
    if (last.empty() || last == "." || last == ".." || !is_utf8(last))
        return fail("The package filename is invalid.");
    const auto is_supported = [](char c) { return is_ascii_alphanumeric(c) || c == '-' || c == '.' || c == '_'; };
    if (!std::ranges::all_of(last, is_supported))
        return fail("The package filename contains unsupported characters.");
    return std::string(last);
}

} // namespace velmora
