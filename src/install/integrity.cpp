#include "install/integrity.h"

#include "common/clock.h"
#include "common/text.h"
#include "crypto/sha256.h"
#include "storage/folders.h"
#include "storage/logs.h"

namespace velmora {
namespace {

Result<> measure(const Path& path, PackageIntegrityResult& result)
{
    auto file = TRY(File::open(path).context("Cannot open cached package for integrity verification"));
    Sha256 digest;
    TRY(file.read_pieces("Cannot read cached package during integrity verification", [&](ByteView piece) {
        digest.update(piece);
        result.bytes_read += piece.size();
        return Result<>();
    }));
    result.actual_sha256 = digest.finish_hex();
    return {};
}

// Fills in what it finds, also when it fails.
Result<> check(std::string_view path, uint64_t expected_size, PackageIntegrityResult& result)
{
    if (is_blank(path) || is_blank(result.package_id) || result.revision == 0)
        return fail("Cached package path, Package ID and revision are required for integrity verification.");
    if (!is_sha256_hex(result.expected_sha256))
        return fail("The authoritative secure-download-grant SHA-256 digest is invalid.");
    if (!is_file(path))
        return fail("The cached package file does not exist.");

    TRY(measure(path, result));
    if (result.bytes_read != expected_size) {
        return fail("Package integrity failed: expected {} bytes, cached file contains {} bytes.", expected_size,
            result.bytes_read);
    }
    if (result.actual_sha256 != result.expected_sha256) {
        return fail("Package integrity failed: SHA-256 mismatch. Expected {}, calculated {}.", result.expected_sha256,
            result.actual_sha256);
    }
    result.verified = true;
    return {};
}

void record(
    std::string_view path, uint64_t expected_size, const PackageIntegrityResult& result, const Result<>& outcome)
{
    auto snapshot = json::to_value(result);
    snapshot.as_object()->insert({
        {"schemaVersion", 1},
        {"timestamp", unix_timestamp_label()},
        {"localPath", path},
        {"expectedSize", expected_size},
        {"outcome", outcome ? "VERIFIED" : "FAILED"},
        {"accepted", outcome.has_value()},
        {"errors", outcome ? json::Array() : json::Array{outcome.error().text}},
    });
    best_effort(write_log_file(programdata_root(), "package-download-integrity-latest.json", json::pretty(snapshot)));
}

} // namespace

Result<PackageIntegrityResult> verify_package_integrity(std::string_view local_path, std::string_view expected_sha256,
    uint64_t expected_size, std::string_view package_id, uint64_t revision)
{
    PackageIntegrityResult result{
        .expected_sha256 = ascii_lower(trim(expected_sha256)),
        .package_id = std::string(package_id),
        .revision = revision,
    };
    const auto outcome = check(local_path, expected_size, result);
    record(local_path, expected_size, result, outcome);
    if (!outcome)
        return outcome.error();
    return result;
}

} // namespace velmora
