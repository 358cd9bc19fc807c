/*
 * Describes the protected runtime in one record, made of constants except for the two folder
 * paths, which are asked for on each call.
 */
#include "install/capabilities.h"

#include "registry/installed_layout.h"

namespace velmora {

ProtectedRuntimeCapabilities get_protected_runtime_capabilities()
{
    // These values are literals and test nothing, so a change to a format or version must be
    // repeated here.
    return {
        .enabled = true,
        .package_schema_version = 1,
        .runtime_api_version = 1,
        .native_module_abi_version = 1,
        .encrypted_payload_supported = true,
        .signed_module_supported = true,
        .frontend_only_package_supported = true,
        .package_signature_supported = true,
        .plaintext_runtime_rejected = true,
        .runtime_root = path_text(protected_runtime_root()),
        .module_root = path_text(trusted_modules_root()),
        .status = "AES-256-GCM and Ed25519 package verification are active. Production launch keys must be supplied "
                  "by the authorized Cloud session.",
    };
}

} // namespace velmora
