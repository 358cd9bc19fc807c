/*
 * Checks where the installed version is taken from: the uninstall registry first, then the record
 * of an earlier answer, then the version compiled in. A shell script stands in for reg.exe, and
 * each answer is stored in the sandbox for the next call.
 */
#include "workspace/installed_version.h"

#include "common/build_settings.h"
#include "json/json.h"
#include "support/sandbox.h"

namespace velmora {
namespace {

using InstalledVersion = Sandbox;

// Each key's name holds the two values that the tool then reports for it.
constexpr std::string_view REGISTRY_TOOL = R"sh(
case "$2 $4" in
HKLM*WOW*) exit 1 ;;
HKLM*) printf '%s\r\n' '' 'HKEY_A:Velmora Platform:2.7.9' 'HKEY_B:Velmora Platform Tools:9.0.0' 'End of search' ;;
HKCU*) printf ' %s\r\n' 'HKEY_C:VELMORA  platform:2.7.30' 'HKEY_D:Velmora Platform:2.7.30' 'HKEY_E:Velmora Platform:3.0' ;;
*DisplayName) printf '\r\n    DisplayName    REG_SZ    %s\r\n' "$(echo "$2" | cut -d: -f2)" ;;
*DisplayVersion) printf '\r\n    DisplayVersion    REG_SZ    %s\r\n' "${2##*:}" ;;
esac)sh";

TEST_F(InstalledVersion, TheHighestEntryDecidesAndIsRemembered)
{
    provide_program("reg.exe", REGISTRY_TOOL);
    const auto registered = get_installed_platform_version_authority();
    // Parts compare as numbers, so 2.7.30 beats 2.7.9. The Tools entry has another name and 3.0
    // only two parts, so neither counts.
    EXPECT_EQ(registered.version, "2.7.30");
    EXPECT_EQ(registered.source, "windows-uninstall-registry");
    // Two entries share the highest version and the first listed wins, although its name differs
    // in case and spacing.
    EXPECT_EQ(registered.registry_key, "HKEY_C:VELMORA  platform:2.7.30");

    provide_program("reg.exe", "exit 1");
    const auto remembered = get_installed_platform_version_authority();
    EXPECT_EQ(remembered.version, "2.7.30");
    EXPECT_EQ(remembered.source, "programdata-record-fallback");
    EXPECT_EQ(remembered.registry_key, registered.registry_key);
}

TEST_F(InstalledVersion, AnEarlierBuildsOwnVersionDoesNotOutrankThisOne)
{
    auto stored = get_installed_platform_version_authority();
    EXPECT_EQ(stored.source, "compiled-source-fallback");
    EXPECT_EQ(get_installed_platform_version_authority().source, "programdata-record-fallback");

    // The stored source still says that this version came from a build and not from the registry,
    // so the running build's own version takes its place.
    stored.version = "2.7.1";
    put_file(stored.record_path, json::pretty(stored));
    const auto authority = get_installed_platform_version_authority();
    EXPECT_EQ(authority.version, PLATFORM_VERSION);
    EXPECT_EQ(authority.source, "compiled-source-fallback");
}

} // namespace
} // namespace velmora
