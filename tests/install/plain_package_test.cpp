#include "install/plain_package.h"

#include "common/text.h"
#include "crypto/sha256.h"
#include "install/installing.h"
#include "install/integrity.h"

namespace velmora {
namespace {

using Integrity = Sandbox;
using PlainPackage = Sandbox;

Result<PreparedPackageInstallation> prepare(const std::string& bytes, std::string_view product_id = "../Notes")
{
    return prepare_downloaded_update_installation(
        bytes_of(bytes), sha256_hex(bytes), bytes.size(), "file/1", 3, product_id);
}

TEST_F(Integrity, ComparesSizeAndDigestAndRecordsEitherOutcome)
{
    const auto path = path_text(home() / "package.zip");
    const std::string content(200'000, 'x');
    const auto digest = sha256_hex(content);
    const std::string other(64, '0');
    put_file(path, content);

    const auto result = must(verify_package_integrity(path, " " + ascii_upper(digest), 200'000, "p", 1));
    EXPECT_TRUE(result.verified && result.expected_sha256 == digest && result.actual_sha256 == digest);
    EXPECT_EQ(latest_log("package-download-integrity")["accepted"], true);

    const std::tuple<std::string, std::string, uint64_t, std::string> cases[] = {
        {path, digest, 5, "Package integrity failed: expected 5 bytes, cached file contains 200000 bytes."},
        {path, other, 200'000,
            fmt::format("Package integrity failed: SHA-256 mismatch. Expected {}, calculated {}.", other, digest)},
        {path, "abc", 200'000, "The authoritative secure-download-grant SHA-256 digest is invalid."},
        {"/dev/zero", digest, 200'000, "The cached package file does not exist."},
    };
    for (const auto& [file, expected, size, refusal] : cases) {
        EXPECT_EQ(error_of(verify_package_integrity(file, expected, size, "p", 1)), refusal);
        const auto log = latest_log("package-download-integrity");
        EXPECT_EQ(log["outcome"], "FAILED");
        EXPECT_EQ(log["errors"][0], refusal);
    }
}

TEST_F(PlainPackage, IsStagedUnderASafeNameAndReplacedWhole)
{
    const auto staging = must(app_cache_dir()) / "installation-staging/notes-file-1-r3";
    const auto first = must(prepare(raw_zip({{"app/help/index.html", "1"}, {"app/index.html", "22"}})));
    EXPECT_EQ(first.entry_point, staging / "app/index.html");
    EXPECT_EQ(first.files_extracted, 2U);
    EXPECT_EQ(first.bytes_extracted, 3U);

    const auto bytes = raw_zip({{"index.html", "new"}});
    const auto path = path_text(home() / "plain.zip");
    put_file(path, bytes);
    must(install_verified_package(path, sha256_hex(bytes), bytes.size(), "file/1", 3, "notes", "", "", ""));
    EXPECT_THAT(must(list_folder(staging)), ElementsAre(staging / "index.html"));
}

TEST_F(PlainPackage, ARefusalLeavesWhatWasStaged)
{
    const auto good = raw_zip({{"index.html", "good"}});
    const auto staged = must(prepare(good));
    const auto described = [&](const std::string& digest, uint64_t size) {
        return error_of(prepare_downloaded_update_installation(bytes_of(good), digest, size, "file/1", 3, "notes"));
    };

    EXPECT_EQ(error_of(prepare("")), "The downloaded product package is empty.");
    EXPECT_EQ(error_of(prepare(good, "..")), "The product identifiers cannot be converted to safe local paths.");
    EXPECT_THAT(described(sha256_hex(good), 1), StartsWith("The product package size changed before preparation."));
    EXPECT_THAT(described(sha256_hex(""), good.size()), StartsWith("Package integrity failed: SHA-256 mismatch."));
    EXPECT_THAT(error_of(prepare("text")), StartsWith("The verified product package is not a valid ZIP archive: "));
    EXPECT_EQ(error_of(prepare(raw_zip({{"index.html/"}}))), "The product package does not contain index.html.");
    EXPECT_EQ(
        error_of(prepare(raw_zip({{"../index.html"}}))), "Unsafe product package path was rejected: ../index.html");

    EXPECT_EQ(must(read_file(staged.entry_point)), "good");
    EXPECT_THAT(must(list_folder(Path(staged.staging_path).parent_path())), ElementsAre(staged.staging_path));
    EXPECT_THAT(must(list_folder(must(app_cache_dir()) / "verified-installation")), IsEmpty());
}

} // namespace
} // namespace velmora
