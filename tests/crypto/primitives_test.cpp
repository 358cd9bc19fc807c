#include "crypto/base64.h"
#include "crypto/cipher.h"
#include "crypto/key_agreement.h"
#include "crypto/signing_key.h"
#include "support/results.h"

#include <algorithm>

// The expected values are the published test vectors of each algorithm.
namespace velmora {
namespace {

Bytes hex(std::string_view text)
{
    return must(from_hex(text));
}

SecretKey key(std::string_view text)
{
    return must(SecretKey::from_bytes(hex(text)));
}

TEST(Cipher, XChaChaOpensOnlyWhatWasSealedForIt)
{
    const auto secret = key("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const auto nonce = hex("404142434445464748494a4b4c4d4e4f5051525354555657");
    const auto associated = hex("50515253c0c1c2c3c4c5c6c7");
    const std::string_view text = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
                                  "future, sunscreen would be it.";
    const auto sealed = xchacha20_poly1305_seal(secret, XChaChaNonce(nonce), bytes_of(text), associated);
    EXPECT_THAT(to_hex(sealed), EndsWith("c0875924c1c7987947deafd8780acf49"));

    auto copy = sealed;
    EXPECT_EQ(text_of(must(xchacha20_poly1305_open(secret, XChaChaNonce(nonce), copy, associated))), text);
    copy = sealed;
    EXPECT_FALSE(xchacha20_poly1305_open(secret, XChaChaNonce(nonce), copy));
    copy.resize(TAG_SIZE - 1);
    EXPECT_FALSE(xchacha20_poly1305_open(secret, XChaChaNonce(nonce), copy, associated));
}

TEST(Cipher, AesGcmLeavesNoPlaintextWhenTheTagFails)
{
    const auto secret = key("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const auto nonce = hex("cafebabefacedbaddecaf888");
    const auto sealed = hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                            "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
                            "b094dac5d93471bdec1a502270e3cc6c");
    auto copy = sealed;
    EXPECT_THAT(to_hex(must(aes_256_gcm_open(secret, AesGcmNonce(nonce), copy))), StartsWith("d9313225f88406e5"));

    copy = sealed;
    copy.back() ^= 1;
    EXPECT_FALSE(aes_256_gcm_open(secret, AesGcmNonce(nonce), copy));
    EXPECT_EQ(to_hex(std::span(copy).first(64)), std::string(128, '0'));
}

TEST(KeyAgreement, MatchesTheStandardsAndRefusesAWeakPeer)
{
    const auto alice = key("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const auto bob = key("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    EXPECT_EQ(to_hex(must(x25519_shared_secret(alice, x25519_public_key(bob))).bytes()),
        "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_FALSE(x25519_shared_secret(alice, X25519PublicKey{}));

    const Bytes material(22, 0x0b);
    EXPECT_EQ(
        to_hex(must(hkdf_sha256(material, hex("000102030405060708090a0b0c"), text_of(hex("f0f1f2f3f4f5f6f7f8f9"))))
                .bytes()),
        "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf");
    EXPECT_EQ(to_hex(must(hkdf_sha256(material, {}, "")).bytes()),
        "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d");
}

TEST(SigningKey, VerifiesExactlyTheSignedMessage)
{
    const auto signer =
        must(Ed25519PublicKey::from_hex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"));
    const auto signature = hex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                               "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    EXPECT_TRUE(signer.verifies(bytes_of("r"), signature));
    EXPECT_FALSE(signer.verifies(bytes_of("s"), signature));
    EXPECT_FALSE(signer.verifies(bytes_of("r"), std::span(signature).first(63)));
    EXPECT_FALSE(must(parse_embedded_update_public_key()).verifies(bytes_of("r"), signature));
    EXPECT_THAT(error_of(Ed25519PublicKey::from_hex(std::string(64, '0'))), HasSubstr("public key is invalid: "));
}

TEST(Base64, EachAlphabetIsStrict)
{
    EXPECT_EQ(to_hex(must(from_base64("+/8="))), "fbff");
    EXPECT_EQ(to_hex(must(from_base64_url("-_8"))), "fbff");
    EXPECT_THAT(must(from_base64("")), IsEmpty());
    for (const auto* text : {"+/8", "-_8=", "+/9=", "+/8= ", "+/8==",
             "+\xff"
             "8="}) {
        EXPECT_FALSE(from_base64(text)) << text;
        EXPECT_FALSE(from_base64_url(text)) << text;
    }
}

} // namespace
} // namespace velmora
