#include "diagnostics/download_failure.h"

#include "common/text.h"
#include "json/json.h"
#include "storage/folders.h"
#include "support/sandbox.h"

namespace velmora {
namespace {

using DownloadFailure = Sandbox;

std::string accents(size_t count)
{
    return replace_all(std::string(count, 'e'), "e", "é");
}

TEST_F(DownloadFailure, EachIsOneScrubbedLineOfBoundedLength)
{
    must(record_product_download_failure("p", "f", UINT64_MAX, "down\tload\u0085", "QZ", "token=abc\nlater"));
    must(record_product_download_failure(accents(200), "", 0, "", "", "\n" + accents(1001)));

    const auto log = must(read_file(programdata_root() / "Logs/protected-runtime-audit.jsonl"));
    const auto lines = split_lines(log);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_THAT(lines[0],
        StartsWith(R"({"detail":"token=\"[REDACTED]\"later","errorCode":"QZ","event":"product_download_failure",)"
                   R"("milestone":"M4.6.2a","packageId":"f","phase":"download","productId":"p",)"
                   R"("revision":18446744073709551615,"timestamp":"unix:)"));
    EXPECT_EQ(must(json::parse(lines[1]))["productId"], accents(128));
    EXPECT_EQ(must(json::parse(lines[1]))["detail"], accents(1000));
}

TEST_F(DownloadFailure, SaysWhenItCannotBeRecorded)
{
    put_file(programdata_root() / "Logs", "");
    EXPECT_THAT(error_of(record_product_download_failure("", "", 0, "", "", "")),
        StartsWith("Cannot create product download diagnostics directory: "));
}

} // namespace
} // namespace velmora
