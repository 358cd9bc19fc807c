/*
 * Builds the list that ties each command name the page can call to the C++ function that answers
 * it. An entry holds the name, the function and then the page's names for the function's
 * arguments. Entries made with sync and async stand in one list, grouped by subject, and no state
 * is kept: a call builds the table anew. The functions live with their subjects, so a new command
 * needs its header included here as well as an entry. The page goes by the string, so renaming a
 * function must leave its string as it is.
 */
#include "shell/command_table.h"

#include "cloud/account.h"
#include "cloud/health.h"
#include "cloud/manifest.h"
#include "cloud/public_catalogue.h"
#include "cloud/reconciliation.h"
#include "cloud/remembered_session.h"
#include "cloud/session.h"
#include "diagnostics/build_identity.h"
#include "diagnostics/diagnostic_export.h"
#include "diagnostics/download_failure.h"
#include "diagnostics/export_opening.h"
#include "diagnostics/self_test.h"
#include "install/capabilities.h"
#include "install/download.h"
#include "install/download_session.h"
#include "install/installation.h"
#include "install/installed_check.h"
#include "install/integrity.h"
#include "install/legacy_commands.h"
#include "install/plain_package.h"
#include "packages/delivery_identity.h"
#include "packages/package_commands.h"
#include "registry/product_registry.h"
#include "runtime/classifier.h"
#include "runtime/control.h"
#include "runtime/launch.h"
#include "runtime/product_shortcuts.h"
#include "runtime/status.h"
#include "shell/external_links.h"
#include "shell/launch_request.h"
#include "shell/main_window.h"
#include "update/channel.h"
#include "update/discover.h"
#include "update/download.h"
#include "update/handoff.h"
#include "update/plan.h"
#include "update/status.h"
#include "windowing/window_modes.h"
#include "workspace/installation_manifest.h"
#include "workspace/installation_status.h"
#include "workspace/installed_version.h"
#include "workspace/paths.h"
#include "workspace/preparation.h"
#include "workspace/repair.h"

namespace velmora {

// C++ passes on no parameter names, so the strings are matched by position and must follow the
// function's parameters. Mind the order: create_package_download_session lists "revision" before
// "packageId", while the other entries with both list "packageId" first. A host::App& parameter
// gets no string, as the page does not supply it: get_secure_runtime_status takes the app and an
// id but lists only "productId", and get_running_secure_runtimes takes only the app and lists
// nothing. When a parameter is added, dropped or moved, the entry and the page's call must change
// with it.
std::vector<host::Command> command_table() // NOLINT(readability-function-size): a table
{
    using host::async;
    using host::sync;

    // Two functions answer to two names each. verify_package_integrity also serves
    // "verify_cached_package", so a cached file gets the same check, and install_product_package
    // also serves "repair_product_package", so a repair is an installation done again. A change to
    // either function reaches both of its commands. The two launch commands differ in what the
    // page hands over: one takes a product id and a content key, the other the product id alone.
    // Downloads are named by a "jobId" that the page passes in, and the matching cancel command
    // takes a "jobId" too, for packages and Platform updates alike.
    return {
        // Shell
        sync("get_startup_launch_request", get_startup_launch_request),
        sync("get_always_on_top", get_always_on_top),
        sync("set_always_on_top", set_always_on_top, "enabled"),
        sync("get_window_mode", get_window_mode),
        sync("set_window_mode", set_window_mode, "mode"),
        sync("show_main_platform_window", show_main_platform_window),
        sync("hide_main_platform_window", hide_main_platform_window),
        sync("set_direct_launch_auth_window", set_direct_launch_auth_window, "enabled"),
        sync("open_external_url", open_external_url, "url"),
        sync("open_downloads_folder", open_downloads_folder),

        // Workspace and installation
        sync("initialize_programdata", initialize_programdata),
        sync("get_programdata_status", get_programdata_status),
        sync("get_programdata_path", get_programdata_path, "kind"),
        sync("get_installed_platform_version_authority", get_installed_platform_version_authority),
        sync("get_commercial_installation_manifest", get_commercial_installation_manifest),
        sync("get_platform_installation_status", get_platform_installation_status),
        sync("verify_platform_installation", verify_platform_installation),
        sync("repair_platform_installation", repair_platform_installation),

        // Cloud, sign-in and catalogue
        async("cloud_health_check", cloud_health_check, "url"),
        async(
            "cloud_authenticate", cloud_authenticate, "url", "usernameOrEmail", "password", "deviceName", "rememberMe"),
        async("validate_cloud_auth_state", validate_cloud_auth_state, "url"),
        async("cloud_logout", cloud_logout, "url"),
        sync("get_cloud_auth_state", get_cloud_auth_state),
        sync("inspect_remembered_cloud_session", inspect_remembered_cloud_session),
        sync("clear_cloud_auth_state", clear_cloud_auth_state),
        async("load_cloud_product_manifest", load_cloud_product_manifest, "url", "forceRefresh"),
        async("load_public_product_catalog", load_public_product_catalog, "url"),
        sync("reconcile_authoritative_package_releases", reconcile_authoritative_package_releases),

        // Packages and delivery identity
        sync("inspect_protected_product_package", inspect_protected_product_package, "packagePath"),
        sync(
            "verify_protected_payload_decryption", verify_protected_payload_decryption, "packagePath", "contentKeyHex"),
        sync("get_device_delivery_identity_status", get_device_delivery_identity_status),

        // Downloads, product installation and registry
        async("create_package_download_session", create_package_download_session, "url", "productId", "revision",
            "packageId"),
        async("download_secure_package", download_secure_package, "jobId", "downloadUrl", "token", "filename",
            "expectedSize", "packageId", "revision"),
        sync("cancel_secure_package_download", cancel_secure_package_download, "jobId"),
        async("verify_package_integrity", verify_package_integrity, "localPath", "expectedSha256", "expectedSize",
            "packageId", "revision"),
        async("verify_cached_package", verify_package_integrity, "localPath", "expectedSha256", "expectedSize",
            "packageId", "revision"),
        async("prepare_downloaded_update_installation", prepare_downloaded_update_installation, "fileBytes",
            "expectedSha256", "expectedSize", "packageId", "revision", "productId"),
        async("install_verified_package", install_verified_package, "localPath", "expectedSha256", "expectedSize",
            "packageId", "revision", "productId", "productName", "version", "buildNumber"),
        sync("install_protected_product_package", install_protected_product_package, "packagePath", "packageId",
            "revision"),
        sync("verify_installed_protected_product", verify_installed_protected_product, "productId"),
        sync("get_protected_runtime_capabilities", get_protected_runtime_capabilities),
        sync("get_product_packages", get_product_packages),
        sync("install_product_package", install_product_package, "productId"),
        sync("verify_product_package", verify_product_package, "productId"),
        sync("repair_product_package", install_product_package, "productId"),
        sync("uninstall_product_package", uninstall_product_package, "productId"),

        // Launch, sessions and shortcuts
        sync("launch_installed_protected_product", launch_installed_protected_product, "productId", "contentKeyHex"),
        async("launch_protected_product_with_cloud_grant", launch_protected_product_with_cloud_grant, "productId"),
        sync("get_running_secure_runtimes", get_running_secure_runtimes),
        sync("get_secure_runtime_status", get_secure_runtime_status, "productId"),
        sync("get_secure_runtime_lifecycle_status", get_secure_runtime_lifecycle_status, "productId"),
        sync("heartbeat_runtime_session", heartbeat_runtime_session, "productId"),
        sync("stop_secure_runtime", stop_secure_runtime, "productId"),
        sync("focus_secure_runtime", focus_secure_runtime, "productId"),
        sync("create_product_desktop_shortcut", create_product_desktop_shortcut, "productId"),
        sync("recover_installed_product_shortcuts", recover_installed_product_shortcuts),
        sync("classify_dalvory_grid", classify_dalvory_grid, "payload"),

        // Self-update
        sync("get_platform_update_authority_status", get_platform_update_authority_status),
        sync("refresh_platform_update_authority", refresh_platform_update_authority),
        sync("set_platform_update_channel", set_platform_update_channel, "request"),
        async("discover_platform_update", discover_platform_update),
        async("download_platform_update", download_platform_update, "jobId"),
        sync("cancel_platform_update_download", cancel_platform_update_download, "jobId"),
        sync("prepare_platform_update", prepare_platform_update, "request"),
        sync("cancel_platform_update", cancel_platform_update),
        sync("install_platform_update", install_platform_update),

        // Diagnostics
        sync("record_product_download_failure", record_product_download_failure, "productId", "packageId", "revision",
            "phase", "errorCode", "technicalError"),
        sync("get_release_candidate_info", get_release_candidate_info),
        sync("get_build_command_registry_verification", get_build_command_registry_verification),
        sync("run_platform_qa", run_platform_qa),
        sync("run_protected_pipeline_diagnostics", run_protected_pipeline_diagnostics, "audience"),
        sync("open_diagnostic_zip", open_diagnostic_zip, "path"),
        sync("open_diagnostic_folder", open_diagnostic_folder, "path"),
    };
}

} // namespace velmora
