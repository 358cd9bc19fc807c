#include "records/catalogue.h"

#include "support/results.h"

namespace velmora {
namespace {

constexpr std::string_view MANIFEST = R"({
  "zone": 1, "zone": 7.0, "banner": {"b": 1.50, "a": [null]},
  "manifestVersion": 3, "generatedAt": "today",
  "products": [{
    "": "no name", "ID": "other", "id": "chess", "name": "Chess", "downloadAuthorization": ["token", "p1", "42"],
    "releases": [
      {"revision": 2, "dropped": {"a": 1}, "compatibleWithPlatform": true, "target": ["windows"],
       "downloadAuthorization": {"productId": 42, "dropped": 1}},
      ["p1", 1],
      []
    ]
  }]
})";

TEST(Catalogue, KeepsUndeclaredKeysOfTheManifestAndItsProductsOnly)
{
    const auto written = json::compact(must(json::parse<CloudProductManifest>(MANIFEST)));

    EXPECT_THAT(written, StartsWith(R"({"manifestVersion":3,"generatedAt":"today","products":[{"id":"chess",)"));
    EXPECT_THAT(written,
        EndsWith(R"("maximumPlatform":null,"":"no name","ID":"other"}],"banner":{"a":[null],"b":1.5},"zone":7.0})"));
    EXPECT_THAT(written, Not(HasSubstr("dropped")));
    EXPECT_THAT(written, Not(HasSubstr("compatibleWithPlatform")));
}

TEST(Catalogue, ReadsReleasesInEitherFormAndKeepsTheKindOfAProductId)
{
    const auto product = must(json::parse<CloudProductManifest>(MANIFEST)).products.at(0);
    const DownloadAuthorization by_number{.product_id = 42};

    EXPECT_EQ(product.download_authorization, (DownloadAuthorization{"token", "p1", "42"}));
    EXPECT_THAT(product.releases,
        ElementsAre(PackageReleaseEntry{.revision = 2, .download_authorization = by_number, .target = {"windows"}},
            PackageReleaseEntry{.package_id = "p1", .revision = 1}, PackageReleaseEntry{}));
}

TEST(Catalogue, SurvivesTheWayFromTheAnswerThroughTheCache)
{
    const auto answer = must(json::from_value<CloudProductManifest>(must(json::parse(MANIFEST))));

    EXPECT_EQ(answer, must(json::parse<CloudProductManifest>(MANIFEST)));
    EXPECT_EQ(must(json::parse<CloudProductManifest>(json::pretty(answer))), answer);
    EXPECT_EQ(json::to_value(answer), must(json::parse(json::compact(answer))));
}

TEST(Catalogue, ATextIsReadInItsOwnOrderAndAnAnswerInKeyOrder)
{
    constexpr std::string_view TWO_FAULTS = R"({"products":5,"generatedAt":7})";
    EXPECT_EQ(error_of(json::parse<CloudProductManifest>(TWO_FAULTS)),
        "invalid type: integer `5`, expected a sequence at line 1 column 13");
    EXPECT_EQ(error_of(json::from_value<CloudProductManifest>(must(json::parse(TWO_FAULTS)))),
        "invalid type: integer `7`, expected a string");
}

TEST(Catalogue, AFaultAtAnyDepthRefusesTheWholeManifest)
{
    EXPECT_EQ(error_of(json::parse<CloudProductManifest>(R"({"products":[["chess","Chess"]]})")),
        "invalid type: sequence, expected struct ProductManifestEntry at line 1 column 13");
    EXPECT_EQ(error_of(json::parse<CloudProductManifest>(R"({"products":[{"releases":[{"target":null}]}]})")),
        "invalid type: null, expected struct ReleaseTarget at line 1 column 40");
}

} // namespace
} // namespace velmora
