/*
 * Opens an exported ZIP, or the folder it lies in, with the default program. Both entry points
 * send the given path through the same validation first, and from there on use only the resolved
 * path that it returns.
 */
#include "diagnostics/export_opening.h"

#include "diagnostics/diagnostic_export.h"
#include "os/folders.h"
#include "os/process.h"
#include "storage/folders.h"

namespace velmora {
namespace {

// Capitals count in both tests, so a name that ends in ".ZIP" is refused.
Result<> require_export_name(const Path& path)
{
    const auto name = path.filename().string();
    if (!name.starts_with(DIAGNOSTIC_ZIP_PREFIX) || !name.ends_with(".zip"))
        return fail("Only Velmora diagnostic ZIP files may be opened.");
    return {};
}

// If the Downloads folder can't be found, only the Diagnostics folder under the program data root
// is left to accept.
bool is_in_trusted_location(const Path& zip)
{
    const auto downloads = os::downloads_folder();
    return lies_inside(zip, programdata_root() / "Diagnostics") || (downloads && lies_inside(zip, *downloads));
}

// The location is judged last and on the resolved path: a link that lies in Downloads but leads
// elsewhere is refused.
Result<Path> validate_diagnostic_zip_path(const Path& path)
{
    if (!is_file(path))
        return fail("The diagnostic ZIP file does not exist.");
    TRY(require_export_name(path));
    auto zip = TRY(resolve_path(path).context("Cannot resolve the diagnostic ZIP path"));
    // What gets opened is a link's target, and that can be any download.
    TRY(require_export_name(zip));
    if (!is_in_trusted_location(zip))
        return fail("The diagnostic ZIP is outside the trusted export locations.");
    return zip;
}

} // namespace

Result<std::string> open_diagnostic_zip(const std::string& path)
{
    const auto zip = TRY(validate_diagnostic_zip_path(path));
    TRY(os::open_with_default_program(zip).context("Cannot open the diagnostic ZIP"));
    return path_text(zip);
}

// The path must name the ZIP, not the folder. Once the ZIP is deleted, its folder can't be opened
// this way either.
Result<std::string> open_diagnostic_folder(const std::string& path)
{
    const auto folder = TRY(validate_diagnostic_zip_path(path)).parent_path();
    TRY(os::open_with_default_program(folder).context("Cannot open the diagnostic export folder"));
    return path_text(folder);
}

} // namespace velmora
