#include "packages/delivery_identity.h"

#include "common/clock.h"
#include "common/scope_exit.h"
#include "crypto/key_agreement.h"
#include "crypto/sha256.h"
#include "os/data_protection.h"
#include "os/files.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "storage/replace_file.h"

#include <mutex>

namespace velmora {
namespace {

constexpr std::string_view SEALED_TAG = "QZKV2";
constexpr std::string_view BARE_TAG = "QZKV1";

// Two first calls at once must make one identity.
std::mutex vault_mutex;

struct Identity {
    SecretKey private_key;
    std::string_view source;
};

Path key_vault_folder()
{
    return programdata_root() / "KeyVault";
}

Path vault_path()
{
    return key_vault_folder() / "platform-recipient-private-key.qzk";
}

Path public_record_path()
{
    return key_vault_folder() / "device-delivery-public-identity.json";
}

Result<> store(const Path& vault, const SecretKey& key, std::string_view log_line)
{
    const auto sealed = os::protect_data(os::ProtectionScope::Machine, key.bytes());
    if (!sealed)
        return fail("Windows could not protect the Device Delivery Identity (error {}).", sealed.error().text);
    TRY(replace_file(vault, std::string(SEALED_TAG).append(text_of(*sealed)), {.access = os::Access::OwnerOnly})
            .context("Cannot write Device Delivery Identity vault"));
    best_effort(append_installation_log(programdata_root(), log_line));
    return {};
}

Result<SecretKey> key_in(std::string_view vault_content)
{
    if (vault_content.starts_with(BARE_TAG))
        return SecretKey::from_bytes(bytes_of(vault_content.substr(BARE_TAG.size())));
    if (!vault_content.starts_with(SEALED_TAG))
        return fail("its format is unknown");

    const auto sealed = bytes_of(vault_content.substr(SEALED_TAG.size()));
    auto bare = TRY(os::unprotect_data(os::ProtectionScope::Machine, sealed));
    const ScopeExit forget([&] { wipe(bare); });
    return SecretKey::from_bytes(bare);
}

Result<Identity> open_vault(const Path& vault)
{
    const auto content = TRY(os::read_regular_file(vault).context("Cannot read Device Delivery Identity vault"));
    const auto key = TRY(key_in(content).context("Cannot open Device Delivery Identity vault"));
    if (content.starts_with(SEALED_TAG))
        return Identity{key, "existing-key-vault"};
    TRY(store(vault, key, "Device Delivery Identity migrated to the protected vault format."));
    return Identity{key, "legacy-key-migrated-to-dpapi"};
}

Result<Identity> ensure_identity()
{
    const std::scoped_lock lock(vault_mutex);
    TRY(make_folders(key_vault_folder()).context("Cannot create Device Delivery Identity directory"));
    const auto vault = vault_path();

    // A vault that cannot be looked at, or a link to one that is away, is not a missing vault.
    if (!is_vacant(vault))
        return open_vault(vault);

    const auto key = SecretKey::random();
    TRY(store(vault, key, "Device Delivery Identity provisioned for this computer."));
    return Identity{key, "auto-provisioned"};
}

Result<> write_public_record(const DeviceDeliveryIdentityStatus& identity)
{
    const json::Object record{
        {"schemaVersion", identity.schema_version},
        {"algorithm", identity.algorithm},
        {"protection", identity.protection},
        {"publicKeyHex", identity.public_key_hex},
        {"publicKeySha256Prefix", identity.public_key_sha256_prefix},
        {"updatedAt", unix_timestamp_label()},
    };
    return replace_file(public_record_path(), json::pretty(record))
        .context("Cannot write Device Delivery public identity record");
}

} // namespace

Result<DeviceDeliveryIdentityStatus> get_device_delivery_identity_status()
{
    const auto identity = TRY(ensure_identity());
    const auto public_key_hex = to_hex(x25519_public_key(identity.private_key));
    const DeviceDeliveryIdentityStatus status{
        .provisioned = true,
        .schema_version = 2,
        .algorithm = "X25519",
        .protection = "Windows-DPAPI-LocalMachine",
        .public_key_hex = public_key_hex,
        .public_key_sha256_prefix = sha256_hex(public_key_hex).substr(0, 16),
        .source = std::string(identity.source),
        .status = "Device Delivery Identity is ready. Only the public key may be sent to Velmora Cloud.",
    };
    TRY(write_public_record(status));
    return status;
}

Result<SecretKey> delivery_private_key()
{
    return TRY(ensure_identity()).private_key;
}

KeyVaultFiles inspect_key_vault()
{
    using enum KeyVaultFiles::Format;
    const auto content = os::read_regular_file(vault_path()).value_or("");
    const auto older_format = content.starts_with(BARE_TAG) ? Bare : None;
    return {content.starts_with(SEALED_TAG) ? Sealed : older_format, is_file(public_record_path())};
}

} // namespace velmora
