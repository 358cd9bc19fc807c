/*
 * Describes the running build in two reports. The release report is filled from build constants
 * alone. The registry report adds what is found on the disk at the time of the call: the source
 * tree named at build time, the digest of its entry file and the path of the executable. Neither
 * report returns an error; what cannot be found shows up as a false flag, an empty digest or a
 * placeholder text.
 */
#include "diagnostics/build_identity.h"

#include "common/release.h"
#include "crypto/sha256.h"
#include "os/folders.h"

#include <algorithm>

namespace velmora {
namespace {

// The list that the banner and the support team's reports know. The command table has grown beyond it.
constexpr auto REGISTERED_COMMANDS = std::to_array<std::string_view>({
    "initialize_programdata",
    "get_programdata_status",
    "get_programdata_path",
    "get_commercial_installation_manifest",
    "get_platform_installation_status",
    "verify_platform_installation",
    "repair_platform_installation",
    "prepare_platform_update",
    "cancel_platform_update",
    "get_release_candidate_info",
    "run_platform_qa",
    "run_protected_pipeline_diagnostics",
    "open_diagnostic_zip",
    "open_diagnostic_folder",
    "get_build_command_registry_verification",
    "reconcile_authoritative_package_releases",
    "get_always_on_top",
    "set_always_on_top",
    "get_window_mode",
    "set_window_mode",
    "cloud_health_check",
    "cloud_authenticate",
    "validate_cloud_auth_state",
    "cloud_logout",
    "get_cloud_auth_state",
    "clear_cloud_auth_state",
    "load_cloud_product_manifest",
    "load_public_product_catalog",
    "create_package_download_session",
    "record_product_download_failure",
    "download_secure_package",
    "verify_package_integrity",
    "verify_cached_package",
    "prepare_downloaded_update_installation",
    "install_verified_package",
    "open_downloads_folder",
    "cancel_secure_package_download",
    "get_protected_runtime_capabilities",
    "inspect_protected_product_package",
    "verify_protected_payload_decryption",
    "install_protected_product_package",
    "verify_installed_protected_product",
    "get_secure_runtime_status",
    "get_secure_runtime_lifecycle_status",
    "heartbeat_runtime_session",
    "stop_secure_runtime",
    "focus_secure_runtime",
    "get_startup_launch_request",
    "show_main_platform_window",
    "hide_main_platform_window",
    "create_product_desktop_shortcut",
    "get_running_secure_runtimes",
    "launch_installed_protected_product",
    "launch_protected_product_with_cloud_grant",
    "get_product_packages",
    "install_product_package",
    "verify_product_package",
    "repair_product_package",
    "uninstall_product_package",
    "open_external_url",
});

} // namespace

// Reads no file and keeps no state, so each call within one build gives the same answer.
ReleaseCandidateInfo get_release_candidate_info()
{
    // The fields must be named in the order in which the struct declares them, or this does not
    // compile. The same holds for the report below.
    return {
        .platform_version = std::string(PLATFORM_VERSION),
        .release_channel = std::string(RELEASE_CHANNEL),
        .release_id = std::string(RELEASE_ID),
        .installer_build = std::string(INSTALLER_BUILD),
        .build_id = std::string(BUILD_ID),
        .production_mode = PRODUCTION_MODE,
        .frozen = true,
    };
}

BuildCommandRegistryVerification get_build_command_registry_verification()
{
    // This path was fixed when the program was built. On a machine without that folder the report
    // is still made, with both existence flags false and no digest.
    const Path sources = BUILD_SOURCE_DIR;
    const auto manifest = sources / "CMakeLists.txt";
    const auto entry = sources / "src" / "lib.cpp";
    // A failure is kept here, not passed on, and becomes an empty digest below. The digest and the
    // existence flag are found separately, so a file that exists but cannot be read gives true
    // without a digest.
    const auto entry_digest = sha256_file_hex(entry);
    const auto executable = os::current_executable();

    // The count and the names come from the same array, so they agree, and a change to the list
    // changes both. The last check searches that array for this report's own name, so it turns
    // false if the entry is removed or renamed. The package name, the profile and the assertions
    // flag are fixed values and are not measured.
    return {
        .package_name = "velmora-desktop",
        .package_version = std::string(PLATFORM_VERSION),
        .build_profile = "production",
        .debug_assertions = false,
        .build_manifest_dir = path_text(sources),
        .build_manifest_path = path_text(manifest),
        .build_manifest_exists = is_file(manifest),
        .source_entry_path = path_text(entry),
        .source_entry_exists = is_file(entry),
        .source_entry_sha256 = entry_digest ? std::optional(*entry_digest) : std::nullopt,
        .current_executable = executable ? path_text(*executable) : "unavailable",
        .registered_command_count = REGISTERED_COMMANDS.size(),
        .registered_commands = {REGISTERED_COMMANDS.begin(), REGISTERED_COMMANDS.end()},
        .verification_command_registered =
            std::ranges::count(REGISTERED_COMMANDS, "get_build_command_registry_verification") > 0,
        .build_marker = std::string(RELEASE_ID),
    };
}

} // namespace velmora
