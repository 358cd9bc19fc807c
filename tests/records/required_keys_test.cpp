/*
 * Works out which keys a record's reader insists on by letting its own error messages lead.
 * Starting from an empty object, the helper adds the key named as missing and reads again until
 * the record is accepted, then the collected keys are compared with a written list. The lists are
 * grouped by where the JSON comes from: state files, cloud answers and package files. The last
 * test covers the array form, which asks for more than the object form does.
 */
#include "common/text.h"
#include "records/catalogue.h"
#include "records/download.h"
#include "records/installation.h"
#include "records/package.h"
#include "records/registry.h"
#include "records/session.h"
#include "records/update.h"
#include "support/results.h"

// Files on customers' computers and the cloud's answers must stay readable, so no record may come to ask for more.
namespace velmora {
namespace {

// The keys that the reader misses, one after the other, beginning with an empty object.
template <typename T>
std::string required_keys()
{
    // A default record written out supplies a value of the right type for whichever key is missed,
    // so the reads below should fail for absence alone.
    const auto complete = json::to_value(T{});
    json::Object given;
    std::vector<std::string> keys;
    while (true) {
        const auto record = json::from_value<T>(given);
        if (record) {
            // Members that were never asked for must come back with the defaults of T{}, not
            // merely be tolerated.
            EXPECT_EQ(*record, T{});
            return join(keys, " ");
        }
        // Splitting "missing field `channel`" at the backticks gives "missing field ", "channel"
        // and an empty rest, so element 1 is the key.
        const std::string key(split(record.error().text, '`').at(1));
        // A key that was already given cannot be missed again. If it is named a second time the
        // fault is another one, and returning its text ends the loop and shows the message in the
        // failed comparison.
        if (!given.emplace(key, complete[key]).second)
            return record.error().text;
        keys.push_back(key);
    }
}

TEST(RequiredKeys, OfStateFiles)
{
    EXPECT_EQ(required_keys<ProductPackageState>(), "schemaVersion platformVersion updatedAt installedCount products");
    // These nine come from a record of 27 members; the other 18 may be absent from an object.
    EXPECT_EQ(required_keys<ProductPackageRecord>(),
        "id name description version packageType source entryPoint installed verified");
    EXPECT_EQ(required_keys<PlatformInstallationReport>(),
        "schemaVersion platformVersion installerBuild installPath programDataPath installDate lastVerification "
        "verificationStatus requiredDirectories missingDirectories installedProducts updateReady");
    EXPECT_EQ(required_keys<InstalledPlatformVersionAuthority>(), "version source recordPath resolvedAt");
    EXPECT_EQ(required_keys<CommercialInstallationManifest>(),
        "schemaVersion installId platformInstanceId platformVersion installerVersion installerBuild installerSha256 "
        "installationType installationChannel installedAt lastUpdatedAt history");
    EXPECT_EQ(required_keys<CommercialInstallationHistoryEntry>(), "event toVersion occurredAt installerBuild");
    EXPECT_EQ(required_keys<PlatformUpdateAuthorityManifest>(),
        "schemaVersion currentVersion latestVersion channel state mandatory checkedAt source releaseNotesAvailable");
    EXPECT_EQ(required_keys<CloudAuthState>(),
        "authenticated customerName customerEmail accessToken sessionExpiresAt deviceName");
}

TEST(RequiredKeys, OfTheCloudsAnswers)
{
    EXPECT_EQ(required_keys<CloudProductManifest>(), "manifestVersion generatedAt products");
    EXPECT_EQ(required_keys<ProductManifestEntry>(), "id name");
    EXPECT_EQ(required_keys<PackageReleaseEntry>(), "");
    EXPECT_EQ(required_keys<DownloadAuthorization>(), "");
    // The two members after this one may be absent here, but the array form further down still
    // wants a place for them.
    EXPECT_EQ(required_keys<PackageDownloadGrantEnvelope>(), "success");
    EXPECT_EQ(required_keys<PackageDownloadGrantPayload>(),
        "token url expires_at expires_in package_id revision filename size sha256 package_type");
}

TEST(RequiredKeys, OfPackageFiles)
{
    EXPECT_EQ(required_keys<QzpV2Envelope>(),
        "encryption_algorithm key_wrap_algorithm recipient_public_key_hex ephemeral_public_key_hex "
        "wrapped_key_nonce_hex wrapped_key_ciphertext_hex payload_nonce_hex plaintext_sha256 ciphertext_sha256 "
        "product_id version release");
    EXPECT_EQ(required_keys<ProtectedProductContract>(),
        "schemaVersion productId productName version release channel minimumPlatformVersion runtimeApiVersion payload "
        "packageSignature");
    EXPECT_EQ(required_keys<ProtectedPayloadContract>(), "file format encryption sha256");
    EXPECT_EQ(required_keys<ProtectedNativeModuleContract>(), "file moduleSignature engineVersion abiVersion sha256");
    EXPECT_EQ(required_keys<PlatformDeliveryIdentityMetadata>(), "algorithm public_key_hex");
}

TEST(RequiredKeys, TheArrayFormAsksForSomeMembersThatMayBeNull)
{
    // The array is left open on purpose: each use below appends further elements and the closing
    // bracket. The nine values stand in the order of the nine required keys listed above.
    constexpr std::string_view NINE = R"(["chess","Chess","","1.0.0","protected-qzp2","","",true,true)";
    // Ten elements are too few although the object form needs only nine keys. With an eleventh the
    // record reads, and "unix:5" arrives in last_verified_at, so that member needs its place in an
    // array even though an object may omit it.
    EXPECT_THAT(error_of(json::parse<ProductPackageRecord>(fmt::format("{},null]", NINE))),
        StartsWith("invalid length 10, expected struct ProductPackageRecord with 27 elements"));
    EXPECT_EQ(
        must(json::parse<ProductPackageRecord>(fmt::format(R"({},null,"unix:5"])", NINE))).last_verified_at, "unix:5");
    EXPECT_THAT(error_of(json::parse<PackageDownloadGrantEnvelope>("[true]")), StartsWith("invalid length 1,"));
    EXPECT_TRUE(json::parse<PackageDownloadGrantEnvelope>("[true,null,null]"));
}

} // namespace
} // namespace velmora
