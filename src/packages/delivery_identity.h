#pragma once

#include "crypto/secret.h"
#include "records/package.h"

// The X25519 key pair to which the cloud addresses this computer's packages. It is made on first use, by any thread.
// A vault that cannot be opened is an error and is never replaced: every installed product depends on it.
namespace velmora {

// Also writes the public half to KeyVault/device-delivery-public-identity.json.
Result<DeviceDeliveryIdentityStatus> get_device_delivery_identity_status();

// For opening envelopes. It must not leave this folder.
Result<SecretKey> delivery_private_key();

struct KeyVaultFiles {
    enum class Format { None, Bare, Sealed };

    Format format = Format::None;
    bool has_public_record = false;
};

// Only looks: it neither makes an identity nor opens the vault.
KeyVaultFiles inspect_key_vault();

} // namespace velmora
