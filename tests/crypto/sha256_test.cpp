#include "crypto/sha256.h"

#include "support/sandbox.h"

namespace velmora {
namespace {

using Sha256File = Sandbox;

TEST_F(Sha256File, GivesThePublishedDigests)
{
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    put_file(home() / "million", std::string(1'000'000, 'a'));
    EXPECT_EQ(
        must(sha256_file_hex(home() / "million")), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

    EXPECT_THAT(error_of(sha256_file_hex(home() / "none")), StartsWith("Cannot open file for SHA-256 verification: "));
    EXPECT_THAT(error_of(sha256_file_hex(home())), StartsWith("Cannot read file during SHA-256 verification: "));
}

} // namespace
} // namespace velmora
