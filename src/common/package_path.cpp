#include "common/package_path.h"

#include "common/text.h"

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

} // namespace velmora
