#include "diagnostics/export_opening.h"

#include "storage/folders.h"
#include "support/sandbox.h"

namespace velmora {
namespace {

constexpr auto NAME = "DalvoryDiagnostics_v1 (1).zip";

class ExportOpening : public Sandbox {
protected:
    ExportOpening() { provide_program("xdg-open", fmt::format("echo \"$1\" > '{}'", opened.string())); }

    static Path file_at(const Path& path)
    {
        put_file(path, "");
        return path;
    }

    static Path link_at(const Path& path, const Path& target)
    {
        must(make_folders(path.parent_path()));
        create_symlink(target, path);
        return path;
    }

    bool has_opened(const Path& path) const
    {
        return eventually([&] { return read_file(opened) == path.string() + "\n"; });
    }

    const Path downloads = home() / "Downloads";
    const Path opened = home() / "opened";
};

TEST_F(ExportOpening, OpensTheResolvedZipOrItsFolder)
{
    for (const auto& folder : {downloads, downloads / "old", programdata_root() / "Diagnostics"}) {
        const auto zip = file_at(folder / NAME);
        const auto detour = folder / ".." / folder.filename() / NAME;
        EXPECT_EQ(must(open_diagnostic_zip(detour)), zip);
        EXPECT_TRUE(has_opened(zip));
        EXPECT_EQ(must(open_diagnostic_folder(detour)), folder);
        EXPECT_TRUE(has_opened(folder));
    }
}

TEST_F(ExportOpening, RefusesEverythingElse)
{
    const auto* missing = "The diagnostic ZIP file does not exist.";
    const auto* misnamed = "Only Velmora diagnostic ZIP files may be opened.";
    const auto* outside = "The diagnostic ZIP is outside the trusted export locations.";
    must(make_folders(downloads / "folder" / NAME));
    const auto on_desktop = file_at(home() / "Desktop" / NAME);

    const std::pair<Path, const char*> cases[] = {
        {downloads / NAME, missing},
        {downloads / "folder" / NAME, missing},
        {file_at(downloads / "dalvorydiagnostics_v1.zip"), misnamed},
        {file_at(downloads / "DalvoryDiagnostics_v1.ZIP"), misnamed},
        {link_at(downloads / "disguise" / NAME, file_at(downloads / "trap.desktop")), misnamed},
        {link_at(downloads / "alias.zip", file_at(downloads / "real" / NAME)), misnamed},
        {on_desktop, outside},
        {downloads / "../Desktop" / NAME, outside},
        {link_at(downloads / "escape" / NAME, on_desktop), outside},
        {file_at(home() / "Downloads-old" / NAME), outside},
    };
    for (const auto& [path, refusal] : cases) {
        EXPECT_EQ(error_of(open_diagnostic_zip(path)), refusal) << path;
        EXPECT_EQ(error_of(open_diagnostic_folder(path)), refusal) << path;
    }
    EXPECT_FALSE(path_exists(opened));
}

TEST_F(ExportOpening, SaysWhenNothingCanOpenIt)
{
    set_environment("PATH", home());
    const auto zip = file_at(downloads / NAME);
    EXPECT_THAT(error_of(open_diagnostic_zip(zip)), StartsWith("Cannot open the diagnostic ZIP: "));
    EXPECT_THAT(error_of(open_diagnostic_folder(zip)), StartsWith("Cannot open the diagnostic export folder: "));
}

} // namespace
} // namespace velmora
