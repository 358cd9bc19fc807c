#include "packages/delivery_identity.h"

#include "crypto/sha256.h"
#include "storage/folders.h"
#include "support/child_process.h"
#include "support/sandbox.h"

#include <sys/stat.h>

#include <future>

namespace velmora {
namespace {

class DeliveryIdentity : public Sandbox {
protected:
    const Path vault = programdata_root() / "KeyVault/platform-recipient-private-key.qzk";
};

TEST_F(DeliveryIdentity, FirstCallsAtOnceMakeOneIdentityAndHideItsKey)
{
    std::vector<std::future<Result<DeviceDeliveryIdentityStatus>>> calls(8);
    for (auto& call : calls)
        call = std::async(std::launch::async, get_device_delivery_identity_status);

    const auto identity = must(get_device_delivery_identity_status());
    int provisioned = identity.source == "auto-provisioned";
    for (auto& call : calls) {
        const auto other = must(call.get());
        EXPECT_EQ(other.public_key_hex, identity.public_key_hex);
        provisioned += other.source == "auto-provisioned";
    }
    EXPECT_EQ(provisioned, 1);
    EXPECT_THAT(sha256_hex(identity.public_key_hex), StartsWith(identity.public_key_sha256_prefix));

    const auto key = must(delivery_private_key());
    const auto record = must(read_file(vault.parent_path() / "device-delivery-public-identity.json"));
    EXPECT_THAT(record, HasSubstr(identity.public_key_hex));
    EXPECT_THAT(record, Not(HasSubstr(to_hex(key.bytes()))));
    EXPECT_THAT(must(read_file(vault)), StartsWith("QZKV2"));
    EXPECT_THAT(must(read_file(vault)), Not(HasSubstr(text_of(key.bytes()))));
    EXPECT_EQ(mode_of(vault), 0600U);
}

TEST_F(DeliveryIdentity, AnOlderVaultIsSealedWithTheSameKey)
{
    const auto key = must(from_hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"));
    put_file(vault, std::string("QZKV1").append(text_of(key)));

    for (const auto* source : {"legacy-key-migrated-to-dpapi", "existing-key-vault"}) {
        const auto identity = must(get_device_delivery_identity_status());
        EXPECT_EQ(identity.source, source);
        EXPECT_EQ(identity.public_key_hex, "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
        EXPECT_THAT(must(read_file(vault)), Not(HasSubstr(text_of(key))));
    }
}

TEST_F(DeliveryIdentity, AVaultThatDoesNotOpenIsNeverReplaced)
{
    must(get_device_delivery_identity_status());
    auto altered = must(read_file(vault));
    altered.back() ^= 1;

    for (const std::string& content : std::vector<std::string>{altered, "", "QZKV2", "QZKV1short", "QZKV3"}) {
        put_file(vault, content);
        EXPECT_THAT(
            error_of(get_device_delivery_identity_status()), StartsWith("Cannot open Device Delivery Identity"));
        EXPECT_EQ(must(read_file(vault)), content);
    }

    must(remove_if_present(vault));
    create_symlink(home() / "unmounted/vault", vault);
    EXPECT_THAT(error_of(get_device_delivery_identity_status()), StartsWith("Cannot read Device Delivery Identity"));
}

// The diagnosis looks at the vault on the main thread, which a wait for a pipe's other end would freeze.
TEST_F(DeliveryIdentity, APipeAtTheVaultKeepsNobodyWaiting)
{
    must(make_folders(vault.parent_path()));
    ASSERT_EQ(mkfifo(vault.c_str(), 0600), 0);

    ForkedWork opening([] {
        EXPECT_EQ(inspect_key_vault().format, KeyVaultFiles::Format::None);
        EXPECT_THAT(error_of(get_device_delivery_identity_status()),
            StartsWith("Cannot read Device Delivery Identity vault: "));
    });
    EXPECT_TRUE(opening.succeeds_within(std::chrono::seconds(10)));
    EXPECT_EQ(std::filesystem::symlink_status(vault).type(), std::filesystem::file_type::fifo);
}

} // namespace
} // namespace velmora
