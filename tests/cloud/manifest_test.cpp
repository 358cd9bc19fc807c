#include "cloud/manifest.h"

#include "cloud/cloud_test.h"
#include "cloud/manifest_cache.h"
#include "cloud/manifest_validation.h"
#include "cloud/reconciliation.h"
#include "common/text.h"
#include "registry/installed_layout.h"
#include "registry/product_registry.h"

#include <future>

namespace velmora {
namespace {

PackageReleaseEntry release(uint64_t revision, bool recommended = false, const char* minimum_platform = "")
{
    return {
        .package_id = fmt::format("p{}", revision),
        .revision = revision,
        .version = fmt::format("1.{}.0", revision),
        .channel = "stable",
        .policy = "Critical",
        .recommended = recommended,
        .package_file = "demo.ZIP",
        .package_type = "ZIP",
        .package_url = official("/demo.zip"),
        .package_size = 1,
        .sha256 = std::string(64, 'A'),
        .minimum_platform = minimum_platform,
    };
}

CloudProductManifest manifest_of(std::vector<PackageReleaseEntry> releases)
{
    ProductManifestEntry product{.id = "demo", .name = "Demo"};
    product.state = "active";
    product.visibility = "Licensed";
    product.releases = std::move(releases);
    return {.manifest_version = 2, .generated_at = "today", .products = {product}};
}

ProductManifestEntry validated_product(const CloudProductManifest& manifest)
{
    return must(validate_cloud_product_manifest(manifest)).products.at(0);
}

TEST(ManifestAnswer, IsReadByTheRulesOfAParsedValue)
{
    const std::string rest = R"("manifestVersion": 2, "generatedAt": "now", "products": []})";
    const CloudProductManifest expected{.manifest_version = 2, .generated_at = "now"};
    for (const auto& body : {"{" + rest, R"({"ok": true, "manifest": {)" + rest + "}", R"({"generatedAt": 5, )" + rest})
        EXPECT_EQ(must(read_manifest_answer(body)), expected) << body;

    EXPECT_EQ(error_of(read_manifest_answer(R"({"manifest": null, )" + rest)),
        "Cloud manifest schema is invalid: invalid type: null, expected struct CloudProductManifest");
    EXPECT_EQ(error_of(read_manifest_answer(R"({"products": 5, "generatedAt": 7})")),
        "Cloud manifest schema is invalid: invalid type: integer `7`, expected a string");
}

TEST(ManifestValidation, ReportsTheFirstRuleBroken)
{
    auto manifest = manifest_of({release(1), release(2)});
    manifest.products.insert(manifest.products.begin(), manifest.products.front());
    manifest.products.front().id = "first";
    must(validate_cloud_product_manifest(manifest));

    // From the last rule to the first, each fault on top of those before it.
    auto& product = manifest.products.back();
    auto& entry = product.releases.back();
    const auto expect = [&](auto& member, const auto& value, std::string_view error) {
        member = value;
        EXPECT_EQ(error_of(validate_cloud_product_manifest(manifest)), error);
    };
    expect(entry.package_id, "p1", "demo has duplicate packageId p1.");
    entry.minimum_platform = "99.0.0";
    expect(entry.maximum_platform, " 2.7", "Invalid semantic version:  2.7");
    expect(entry.policy, "", "demo has invalid release policy.");
    expect(entry.channel, "STABLE ", "demo has invalid release channel.");
    expect(entry.package_url, "http://a.test", "Cloud authentication requires HTTPS.");
    expect(entry.sha256, std::string(63, 'a') + "g", "demo has invalid SHA-256.");
    expect(entry.package_size, 0U, "demo packageSize must be greater than zero.");
    expect(entry.package_type, " zip", "demo has invalid packageType.");
    expect(entry.package_file, "zip", "demo packageFile must end with .qzp, .zip or .exe.");
    expect(entry.version, "1", "Invalid semantic version: 1");
    expect(entry.revision, 0U, "demo release has invalid revision.");
    expect(entry.package_id, " ", "demo release packageId is required.");
    expect(product.visibility, "", "demo has invalid visibility.");
    expect(product.state, " active", "demo has invalid state.");
    expect(product.id, "first", "Duplicate product id: first");
    expect(product.id, "../Demo", "Invalid product id: ../Demo");
    expect(manifest.generated_at, "  ", "Manifest generatedAt is required.");
    expect(manifest.manifest_version, 3U, "Unsupported manifestVersion 3.");
}

TEST(ManifestValidation, PutsThePrimaryReleaseFirstAndIntoTheProduct)
{
    auto manifest = manifest_of({release(3), release(5, false, "99.0.0"), release(1, true)});
    manifest.products[0].releases[0].minimum_platform = fmt::format("{}-rc1", PLATFORM_VERSION);
    manifest.products[0].releases[0].maximum_platform = PLATFORM_VERSION;
    manifest.products[0].releases[2].maximum_platform = "1.0.0";
    const auto product = validated_product(manifest);

    std::vector<std::string> releases;
    for (const auto& entry : product.releases)
        releases.push_back(
            fmt::format("{} {} {} {}", entry.revision, entry.channel, entry.policy, entry.platform_supported));
    EXPECT_THAT(releases, ElementsAre("1 STABLE CRITICAL false", "5 STABLE CRITICAL false", "3 STABLE CRITICAL true"));
    EXPECT_EQ(std::tie(product.state, product.visibility, product.package_type, product.package_file),
        std::tuple("ACTIVE", "LICENSED", "zip", "demo.ZIP"));
    EXPECT_EQ(std::tie(product.package_id, product.package_version, product.version), std::tuple("p1", 1U, "1.1.0"));
}

TEST(ManifestValidation, MakesAReleaseOfAProductThatIsItsOwnPackage)
{
    auto manifest = manifest_of({});
    EXPECT_THAT(validated_product(manifest).releases, IsEmpty());

    auto& product = manifest.products[0] = validated_product(manifest_of({release(3)}));
    product.releases.clear();
    product.package_id = product.package_type = " ";
    const auto result = validated_product(manifest);
    const auto& entry = result.releases.at(0);
    EXPECT_EQ(std::tie(entry.title, entry.revision, entry.recommended), std::tuple("Demo 1.3.0", 3U, true));
    EXPECT_EQ(std::tie(result.package_id, result.package_type), std::tuple("legacy-demo-r3", "qzp"));
    EXPECT_EQ(validated_product({1, "today", {result}}), result) << "the cache is validated again";
}

void put_records(const std::vector<ProductPackageRecord>& records)
{
    must(change_product_registry([&](ProductPackageState& registry) -> Result<> {
        registry.products = records;
        return {};
    }));
}

ProductPackageRecord installed(const std::string& id, const std::string& package_id, uint64_t revision)
{
    const ProductPackageRecord record{
        .id = id,
        .version = "1.0.0",
        .package_type = std::string(PACKAGE_TYPE_CURRENT),
        .entry_point = std::string(INSTALLED_PACKAGE_NAME),
        .installed = true,
        .package_id = package_id,
        .revision = revision,
        .install_path = product_releases_folder(id) / "r1",
        .cloud_managed = true,
    };
    put_file(installed_package_path(record), "package");
    put_file(install_receipt_path(record), "{}");
    return record;
}

class ManifestCache : public Sandbox {};

TEST_F(ManifestCache, IsReadOnlyWholeAndValidAndReplacedWithoutALeftover)
{
    const auto path = must(cloud_manifest_cache_path());
    EXPECT_THAT(error_of(load_cached_cloud_manifest()), StartsWith("No valid cached manifest is available: No such"));

    const auto valid = json::pretty(manifest_of({release(1)}));
    auto stale = manifest_of({release(1)});
    stale.generated_at = "  ";
    const std::pair<std::string, std::string> cases[] = {
        {valid + " {}", "Cached manifest is invalid: trailing characters"},
        {valid + "\xff", "No valid cached manifest is available: "},
        {json::pretty(stale), "Manifest generatedAt is required."},
    };
    for (const auto& [content, expected] : cases) {
        put_file(path, content);
        EXPECT_THAT(error_of(load_cached_cloud_manifest()), StartsWith(expected)) << content;
    }

    must(write_cloud_manifest_cache(manifest_of({release(1)})));
    must(write_cloud_manifest_cache(manifest_of({release(2)})));
    EXPECT_THAT(must(list_folder(path.parent_path())), ElementsAre(path));
    EXPECT_EQ(must(load_cached_cloud_manifest()).products.at(0).package_id, "p2");
}

class Reconciliation : public Sandbox {
protected:
    static ProductPackageRecord reconcile(const ProductPackageRecord& record, std::vector<PackageReleaseEntry> releases)
    {
        put_records({record});
        must(write_cloud_manifest_cache(manifest_of(std::move(releases))));
        const auto result = must(reconcile_authoritative_package_releases());
        EXPECT_EQ(result.products.products, get_product_packages().products);
        return result.products.products.at(0);
    }

    static json::Value reported_products()
    {
        return parsed(must(read_file(must(reconcile_authoritative_package_releases()).diagnostic_path)))["products"];
    }
};

TEST_F(Reconciliation, PrefersRecommendedThenSupportedThenTheHighestRevision)
{
    const char* const later = "99.0.0";
    const std::pair<std::vector<PackageReleaseEntry>, std::string> cases[] = {
        {{release(7, true), release(8, true), release(9, true, later), release(10)}, "r8"},
        {{release(2), release(1, true, later)}, "r1"},
        {{release(1), release(2), release(3, false, later)}, "r2"},
        {{release(1, false, later), release(2, false, later)}, "r2"},
    };
    for (const auto& [releases, expected] : cases)
        EXPECT_EQ(reconcile(installed("demo", "p1", 1), releases).authoritative_release, expected);
}

TEST_F(Reconciliation, StampsTheRecordAndReportsIt)
{
    EXPECT_EQ(
        error_of(reconcile_authoritative_package_releases()), "Refresh Products before reconciling package releases.");
    EXPECT_EQ(reconcile(installed("demo", "p2", 2), {}).reconciled_at, std::nullopt);
    EXPECT_THAT(reported_products().elements(), IsEmpty());

    const std::tuple<ProductPackageRecord, std::string, bool> cases[] = {
        {{.id = "demo", .package_id = "p2"}, "NOT_INSTALLED", true},
        {installed("demo", "P2", 2), "UPDATE_REQUIRED", true},
        {installed("demo", "p2", 1), "UPDATE_REQUIRED", true},
        {installed("demo", "p2", 2), "CURRENT", false},
    };
    for (const auto& [record, status, update_available] : cases) {
        const auto stamped = reconcile(record, {release(2)});
        EXPECT_EQ(stamped.release_reconciliation_status, status);
        EXPECT_EQ(stamped.update_available, update_available);
        EXPECT_EQ(stamped.runtime_state == "update_available", status == "UPDATE_REQUIRED");
    }
    EXPECT_EQ(reported_products(), parsed(R"([{"desktopCachedPackageId": "p2", "desktopCachedRevision": 2,
        "desktopCachedVersion": "1.0.0", "licenseServerPackageId": "p2", "licenseServerRelease": "r2",
        "licenseServerRevision": 2, "licenseServerVersion": "1.2.0", "productId": "demo", "productName": "Demo",
        "selectedLaunchRelease": "r2", "updateAvailable": false}])"));
}

TEST(ProductAliases, AreTextsUnderTheKnownKeys)
{
    ProductManifestEntry product{.id = "demo-app"};
    product.extra = parsed(R"({"sku": "Sku_1", "directoryId": 7, "SKU": "loud", "aliases": [8, "old"]})").members();
    for (const char* id : {" Demo_App ", "sku-1", "old"})
        EXPECT_TRUE(matches_product_id(product, id)) << id;
    for (const char* id : {"7", "8", "loud", ""})
        EXPECT_FALSE(matches_product_id(product, id)) << id;
}

class Manifest : public CloudTest {
protected:
    Result<CloudManifestLoadResult> load(bool force_refresh) { return load_cloud_product_manifest(url, force_refresh); }

    static bool lists(const CloudManifestLoadResult& result, std::string_view id)
    {
        return std::ranges::count(result.manifest.products, id, &ProductManifestEntry::id) > 0;
    }

    const std::string url = cloud.url("api.platformManifest");
};

TEST_F(Manifest, ComesFromTheCloudOnceAndThenFromTheCache)
{
    must(sign_in());
    put_records({installed("zenlo", "zenlo-r1", 1)});
    const auto fresh = must(load(false));
    EXPECT_EQ(fresh.source, "cloud");
    EXPECT_EQ(get_product_packages().products.at(0).authoritative_package_id, "zenlo-r3");
    EXPECT_EQ(header_names(cloud.requests().back()),
        "Host User-Agent Accept Authorization X-QZ-Authorization X-Authorization X-QZ-Session-ID X-QZ-Device-ID "
        "X-QZ-Desktop-Session X-QZ-Customer-ID X-QZ-User-ID");
    EXPECT_EQ(cloud.requests().back()["headers"]["x-qz-customer-id"], "5001");

    put_records({installed("zenlo", "zenlo-r3", 3)});
    const auto cached = must(load_cloud_product_manifest("not looked at", false));
    EXPECT_EQ(std::tie(cached.source, cached.warning), std::tuple("cache", std::nullopt));
    EXPECT_EQ(cached.manifest.products, fresh.manifest.products);
    EXPECT_EQ(get_product_packages().products.at(0).release_reconciliation_status, "CURRENT");

    put_file(must(cloud_manifest_cache_path()), "{} broken");
    EXPECT_EQ(must(load(false)).source, "cloud");
    EXPECT_EQ(cloud.requests("api.platformManifest").size(), 2);
}

TEST_F(Manifest, TheCacheStandsInForACloudThatFails)
{
    const auto refused = "Cloud manifest request failed · endpoint: " + url + " · HTTP 503 · server: ";
    const std::pair<json::Object, std::string> cases[] = {
        {{{"hangUp", true}}, "Cloud manifest request failed for " + url + ": "},
        {{{"truncate", 10}}, "Cannot read Cloud manifest response from " + url + ": "},
        {{{"refuse", 503}, {"message", "Busy."}}, refused + "Busy."},
        {{{"status", 503}, {"body", R"({"error": {"message": 1}, "body": {"error": {"message": "Inner."}}})"}},
            refused + "Inner."},
        {{{"body", "<html>"}}, "Cloud manifest is not valid JSON: "},
        {{{"body", "[]"}}, "Cloud manifest schema is invalid: "},
        {{{"body", R"({"manifestVersion": 9, "generatedAt": "", "products": []})"}}, "Unsupported manifestVersion 9."},
    };
    must(sign_in());
    cloud.fault("api.platformManifest", {{"refuse", 503}, {"message", "Busy."}, {"times", 1}});
    EXPECT_THAT(
        error_of(load(true)), StartsWith(refused + "Busy. No valid cached manifest is available: No such file"));

    must(load(true));
    for (const auto& [fault, warning] : cases) {
        cloud.fault("api.platformManifest", fault);
        const auto result = must(load(true));
        EXPECT_EQ(result.source, "cache");
        EXPECT_THAT(result.warning.value_or(""), StartsWith(warning));
        EXPECT_TRUE(lists(result, "zenlo"));
    }
}

TEST_F(Manifest, ARefreshNeedsASessionAndACacheThatCanBeWritten)
{
    must(write_cloud_manifest_cache(manifest_of({})));
    EXPECT_EQ(error_of(load(true)), "Authenticate your Cloud license before loading the product manifest.");
    for (const auto& session : {CloudAuthState{.access_token = "t"}, {.authenticated = true, .access_token = " "}}) {
        set_cloud_auth_state(session);
        EXPECT_EQ(error_of(load(true)), "The Cloud session is not authenticated.");
    }

    must(sign_in());
    must(load(true));
    const auto failed = [&] {
        const FileSizeLimit full_disk(16);
        return load(true);
    }();
    EXPECT_EQ(error_of(failed), "Cannot write temporary manifest cache: File too large (os error 27)");
    EXPECT_EQ(must(load(false)).source, "cache");
}

TEST_F(Manifest, TheNextCustomerNeverSeesTheProductsOfTheLast)
{
    must(sign_in("ada"));
    EXPECT_TRUE(lists(must(load(false)), "zenlo"));

    cloud.fault("api.platformManifest", {{"stall", true}});
    auto late_load = std::async(std::launch::async, [&] { return load(true); });
    cloud.call("waitForStall", "api.platformManifest");
    must(sign_in("ben"));
    cloud.call("clearFaults");
    EXPECT_THAT(error_of(late_load.get()), StartsWith("The signed-in account changed"));

    const auto result = must(load(false));
    EXPECT_FALSE(lists(result, "zenlo"));
    EXPECT_TRUE(lists(result, "star-chart"));
}

} // namespace
} // namespace velmora
