// Reads and writes a catalogue of 1,000 products with 20 releases each. The floor is the least that any reader has to
// do: look at each byte and keep a copy of each text. Prints [name, MB/s] pairs, the floor first, for json.bench.js to
// judge.
#include "cloud/manifest.h"

#include <algorithm>
#include <chrono>

namespace velmora {
namespace {

// The smaller catalogue below holds a tenth of this, so a value that 10 divides keeps its label
// exact.
constexpr int PRODUCTS = 1000;
constexpr uint64_t RELEASES = 20;
// At least one run is needed, or the starting value of an hour would be reported as the best time.
constexpr int RUNS = 9;

// Everything varies with the product and the revision alone, so each start of the program measures
// the same text. Product "product-7" at revision 3 gives the package "pkg-product-7-3" and version
// "1.3.0". The release notes carry a line break, quotes and accented letters, so readers meet
// escapes and multi-byte characters too.
PackageReleaseEntry sample_release(const std::string& product, uint64_t revision)
{
    const auto package = fmt::format("pkg-{}-{}", product, revision);
    return {.package_id = package,
        .revision = revision,
        .version = fmt::format("1.{}.0", revision),
        .title = fmt::format("Release {}", revision),
        .description = "A maintenance release with a faster start.",
        .release_notes = "Starts faster.\nThe \"Résumé\" view keeps its place.",
        .channel = "STABLE",
        .policy = "RECOMMENDED",
        .published_at = "2026-01-15T09:30:00Z",
        .package_file = package + ".qzp",
        .package_type = "qzp",
        .package_url = "https://velmora.example/packages/" + package,
        .download_authorization = DownloadAuthorization{"token", package, product, revision},
        .package_size = 48'000'000 + revision,
        .sha256 = fmt::format("{:064x}", revision),
        .minimum_platform = "2.7.0",
        .target = {"windows", "x64"},
        .signature = {"SIGNED", "Ed25519", "velmora-release"}};
}

CloudProductManifest sample_manifest(int products)
{
    CloudProductManifest manifest{.manifest_version = 1, .generated_at = "2026-01-15T09:30:00Z"};
    for (int number = 0; number < products; ++number) {
        auto& product = manifest.products.emplace_back();
        product.id = fmt::format("product-{}", number);
        product.name = fmt::format("Product {}", number);
        product.extra = {{"tags", json::Array{"tools", "audio"}}};
        for (uint64_t revision = 1; revision <= RELEASES; ++revision)
            product.releases.push_back(sample_release(product.id, revision));
    }
    return manifest;
}

std::vector<std::string> copy_texts(std::string_view text)
{
    std::vector<std::string> copies;
    // In compact text, a colon followed at once by a quote opens a string value, and the copy runs
    // to the next quote. In {"id":"a"} the match is at 5 and the closing quote at 8, so one
    // character is copied from 7.
    for (size_t open = text.find(":\""); open != std::string_view::npos; open = text.find(":\"", open + 2))
        copies.emplace_back(text.substr(open + 2, text.find('"', open + 2) - open - 2));
    return copies;
}

// The best run, as it is the one that other work has disturbed least.
double mb_per_second(std::string_view text, const auto& work)
{
    std::chrono::duration<double> best = std::chrono::hours(1);
    for (int run = 0; run < RUNS; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // The result lives until the end of the loop body, after the clock has been read, so the
        // time to destroy it is not counted.
        [[maybe_unused]] const auto result = work(text);
        // The clock's own duration type differs from that of best, so the template argument is
        // spelled out to convert both to seconds held as a double.
        best = std::min<decltype(best)>(best, std::chrono::steady_clock::now() - start);
    }
    // Bytes become megabytes before the division by seconds: 8,000,000 bytes in 0.02 s give 400.
    return static_cast<double>(text.size()) / 1e6 / best.count();
}

void run()
{
    const auto manifest = sample_manifest(PRODUCTS);
    const auto answer = json::compact(manifest);
    const auto cache = json::pretty(manifest);
    const auto read = [](std::string_view text) { return json::parse<CloudProductManifest>(text).value(); };
    const auto read_answer = [](std::string_view text) { return read_manifest_answer(text).value(); };
    const auto read_value = [](std::string_view text) { return json::parse(text).value(); };

    json::Array speeds;
    const auto report = [&](std::string_view name, double speed) { speeds.push_back(json::Array{name, speed}); };
    report("floor", mb_per_second(answer, copy_texts));
    report("read compact text", mb_per_second(answer, read));
    report("read pretty text", mb_per_second(cache, read));
    // A rate can be compared across sizes. If it is much higher here than for the full catalogue,
    // the cost of reading grows faster than the text.
    report("read a tenth of the products", mb_per_second(json::compact(sample_manifest(PRODUCTS / 10)), read));
    report("read the cloud's answer", mb_per_second(R"({"success":true,"manifest":)" + answer + "}", read_answer));
    report("read into a generic value", mb_per_second(answer, read_value));
    // The argument goes unused: answer is passed for its length, which is that of the text being
    // written.
    report("write compact text", mb_per_second(answer, [&](std::string_view) { return json::compact(manifest); }));
    fmt::print("{}\n", json::compact(speeds));
}

} // namespace
} // namespace velmora

int main()
{
    velmora::run();
}
