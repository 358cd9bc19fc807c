#include "packages/protected_package.h"

#include "common/text.h"
#include "crypto/sha256.h"
#include "packages/package_commands.h"
#include "support/package_builder.h"
#include "support/sandbox.h"

#include <algorithm>

namespace velmora {
namespace {

using Entries = std::vector<RawEntry>;
using testing::Contains;

Entries with(Entries entries, RawEntry extra)
{
    entries.push_back(std::move(extra));
    return entries;
}

Entries without(Entries entries, std::string_view name)
{
    std::erase_if(entries, [&](const RawEntry& entry) { return entry.name == name; });
    return entries;
}

Entries replacing(Entries entries, std::string_view name, std::string_view from, std::string_view to)
{
    auto& content = std::ranges::find(entries, name, &RawEntry::name)->content;
    EXPECT_THAT(content, HasSubstr(from));
    content = replace_all(content, from, to);
    return entries;
}

Entries flipping(Entries entries, std::string_view name)
{
    std::ranges::find(entries, name, &RawEntry::name)->content.back() ^= 1;
    return entries;
}

// A packer's mistake, duly signed.
PackageRecipe setting(const std::string& key, const json::Value& value, const std::string& inside = "")
{
    return {.native_module = "MZ", .edit = [=](json::Object& document) {
                (inside.empty() ? document : *document[inside].as_object())[key] = value;
            }};
}

class Packages : public Sandbox {
protected:
    const std::string path = path_text(home() / "package.zip");
    const Path folder = home() / "runtime";

    ProtectedPackageInspection inspect(const Entries& entries) const
    {
        put_file(path, raw_zip(entries));
        return must(inspect_protected_product_package(" " + path + "\n"));
    }

    Result<> decrypt_into_folder(const Entries& entries, const std::stop_token& stop = {}) const
    {
        put_file(path, raw_zip(entries));
        must(remove_tree(folder));
        must(make_folders(folder));
        return must(ProtectedPackage::open(path, PayloadCheck::Keep))
            .decrypt_into(folder, must(parse_content_key(TEST_CONTENT_KEY_HEX, "Key")), stop);
    }

    void expect_blocked(const std::vector<std::pair<Entries, std::string>>& cases) const
    {
        for (const auto& [entries, fault] : cases) {
            const auto report = inspect(entries);
            EXPECT_THAT(report.errors, Contains(StartsWith(fault)));
            EXPECT_FALSE(report.accepted) << fault;
            EXPECT_EQ(report.status, "Protected package blocked by fail-closed validation.");
            EXPECT_THAT(error_of(decrypt_into_folder(entries)), StartsWith("Protected package was rejected: "));
        }
    }
};

TEST_F(Packages, TheCurrentGenerationIsInspectedAndDecrypted)
{
    const PackageRecipe recipe{.files = {{"index.html", "<p>", true}, {"lib/big.js", std::string(MIB, 'x')}}};
    const auto entries = current_package(recipe);
    EXPECT_EQ(json::compact(inspect(entries)),
        R"({"accepted":true,"protectedPackage":true,"productId":"sample-product","productName":"Sample Product",)"
        R"("version":"1.0.0","release":"r1","channel":"stable","packageSchemaVersion":2,"runtimeApiVersion":1,)"
        R"("nativeModuleAbiVersion":0,"payloadFile":"payload.bin","nativeModuleFile":"",)"
        R"("packageSignatureFile":"signature.json","packageSignatureVerified":true,"moduleSignatureVerified":true,)"
        R"("encryptedPayloadVerified":true,"payloadHashVerified":true,"nativeModuleHashVerified":true,)"
        R"("plaintextRuntimeFound":false,"filesChecked":3,"status":"Protected package verified","errors":[]})");
    EXPECT_EQ(must(verify_protected_payload_decryption(path, "")).plaintext_sha256, sha256_hex(raw_zip(recipe.files)));

    must(decrypt_into_folder(entries));
    EXPECT_EQ(must(read_file(folder / "lib/big.js")), recipe.files[1].content);
}

TEST_F(Packages, NeitherGenerationWritesAfterAStop)
{
    std::stop_source stop;
    stop.request_stop();

    for (const auto& entries : {current_package(), first_generation_package()}) {
        EXPECT_EQ(error_of(decrypt_into_folder(entries, stop.get_token())), "Unpacking was stopped.");
        EXPECT_THAT(list_folder(folder).value_or(std::vector<Path>()), IsEmpty());
    }
}

TEST_F(Packages, TheSignedValuesHaveAliasesAndDefaults)
{
    auto entries = replacing(current_package(), "signature.json", R"("channel":"stable",)", "");
    entries = replacing(entries, "signature.json", R"("productId")", R"("product_id")");
    entries = replacing(entries, "signature.json", R"("schemaVersion":2)", R"("schemaVersion":"7")");
    EXPECT_THAT(inspect(entries).errors, IsEmpty());

    entries = replacing(entries, "signature.json", R"("runtimeApiVersion":1)", R"("runtime_api_version":4294967297)");
    EXPECT_EQ(inspect(entries).runtime_api_version, UINT32_MAX);
}

TEST_F(Packages, TheFirstGenerationOpensWithItsKeyOnly)
{
    const auto entries = first_generation_package({.files = {{"", "<p>größe"}}, .native_module = "MZ"});
    const auto report = inspect(entries);
    EXPECT_EQ(report.status, "Protected package accepted.");
    EXPECT_EQ(report.native_module_file, "modules/engine.dll");
    EXPECT_TRUE(report.module_signature_verified && report.native_module_hash_verified);

    const auto check = must(verify_protected_payload_decryption(path, ascii_upper(TEST_CONTENT_KEY_HEX)));
    EXPECT_EQ(check.plaintext_sha256, sha256_hex("<p>größe"));
    EXPECT_TRUE(check.utf8_document);

    const auto refusal = [&](std::string_view key) { return error_of(verify_protected_payload_decryption(path, key)); };
    EXPECT_THAT(refusal("zz"), StartsWith("Content key is not valid hexadecimal: "));
    EXPECT_EQ(refusal("abcd"), "AES-256 content key must contain exactly 32 bytes.");
    EXPECT_THAT(refusal(std::string(64, '0')), StartsWith("Protected payload integrity check failed: "));

    must(decrypt_into_folder(entries));
    EXPECT_EQ(must(read_file(folder / "index.html")), "<p>größe");
}

TEST_F(Packages, AFileThatIsNoPackageIsAnError)
{
    const auto refusal = [&](const std::string& content) {
        put_file(path, content);
        return error_of(inspect_protected_product_package(path));
    };
    EXPECT_EQ(error_of(inspect_protected_product_package(path)), "The protected product package does not exist.");
    EXPECT_THAT(refusal("text"), StartsWith("The protected product package is not a valid ZIP archive: "));
    for (const size_t count : {0U, 65U})
        EXPECT_THAT(refusal(raw_zip(Entries(count, {"a"}))), EndsWith("contains an invalid number of files."));
}

TEST_F(Packages, BothGenerationsRefuseBadEntriesAndNames)
{
    for (const auto build : {current_package, first_generation_package}) {
        const auto good = build({});
        expect_blocked({
            {with(good, {"../x"}), "Unsafe product package path was rejected: ../x"},
            {with(good, good[0]), "Repeated product package path was rejected: "},
            {with(good, {.name = "x", .content = "/etc", .mode = LINK_MODE}), "Symbolic links are not permitted"},
            {with(good, {"a/App.JS "}), "Plaintext runtime file found"},
            {with(good, {"x.json", std::string(MIB + 1, ' '), true}), "Package entry is larger than permitted: x.json"},
            {build({.foreign_signer = true}), "Package signature verification failed."},
            {build({.product_id = "../up"}), "The Product ID must be"},
            {build({.product_id = "Upper"}), "The Product ID must be"},
            {build({.product_id = ""}), "The Product ID must be"},
            {build({.release = ".."}), "The release must contain"},
        });
        EXPECT_TRUE(inspect(with(good, {"index.html"})).plaintext_runtime_found);
    }
}

TEST_F(Packages, OneSignatureCoversTheCurrentGeneration)
{
    const std::string unsigned_change = "Package signature verification failed.";
    const auto good = current_package();
    const RawEntry bomb{"payload.bin", std::string(4 * MIB, 0), true, 0100644, 100};
    expect_blocked({
        {flipping(good, "payload.bin"), "Protected payload SHA-256 mismatch."},
        {replacing(good, "envelope.json", "{", "{ "), unsigned_change},
        {replacing(good, "signature.json", "Sample Product", "Simple Product"), unsigned_change},
        {replacing(good, "signature.json", "stable", "beta"), unsigned_change},
        {replacing(good, "signature.json", R"("schemaVersion":2)", R"("schemaVersion":1)"), unsigned_change},
        {replacing(good, "signature.json", R"("signature")", R"("other")"), unsigned_change},
        {replacing(good, "signature.json", "{", ""), "signature.json is invalid: "},
        {without(good, "payload.bin"), "Cannot inspect protected package entry payload.bin: specified file not"},
        {with(without(good, "payload.bin"), bomb), "Protected payload integrity check failed: The product package exp"},
        {with(without(good, "payload.bin"), {.name = "payload.bin", .declared_size = 3 * GIB}), "Package entry is la"},
        {current_package({.product_name = "Two\nlines"}), "A signed value contains a control character."},
        {current_package({.product_name = "C1 \u009b control"}), "A signed value contains a control character."},
        {current_package(setting("release", "r2")), "Product identity mismatch"},
        {current_package(setting("payload_nonce_hex", "00")), "envelope.json is invalid: payload_nonce_hex must be"},
        {current_package(setting("encryption_algorithm", "none")), "envelope.json is invalid: encryption_algorithm"},
        {current_package(setting("version", nullptr)), "envelope.json is invalid: invalid type"},
    });
}

TEST_F(Packages, TheContractCoversTheFirstGeneration)
{
    const auto good = first_generation_package({.native_module = "MZ"});
    const auto signed_with = [](const auto&... change) { return first_generation_package(setting(change...)); };
    expect_blocked({
        {flipping(good, "runtime/payload.qzp"), "Protected payload SHA-256 mismatch."},
        {replacing(good, "runtime/payload.qzp", "QZP1", "QZP0"),
            "The protected payload is not an encrypted container."},
        {with(without(good, "runtime/payload.qzp"), {"runtime/payload.qzp", "QZP1"}), "The protected payload is not"},
        {replacing(good, "product.json", "1.0.0", "9.0.0"), "Package signature verification failed."},
        {flipping(good, "modules/engine.dll"), "Native module SHA-256 mismatch."},
        {flipping(good, "modules/engine.sig"), "Native module signature verification failed."},
        {without(good, "package.sig"), "Cannot inspect protected package entry package.sig"},
        {without(good, "product.json"), "Cannot inspect protected package entry product.json"},
        {signed_with("productName", nullptr),
            "product.json does not match the protected package contract: invalid type: null, expected a string at "},
        {signed_with("schemaVersion", 2), "The package schema version"},
        {signed_with("runtimeApiVersion", 2), "The protected runtime API version"},
        {signed_with("encryption", "AES-128-GCM", "payload"), "The payload cipher"},
        {signed_with("abiVersion", 2, "nativeModule"), "The native module ABI version"},
        {signed_with("file", "../engine.dll", "nativeModule"), "Unsafe protected package path: ../engine.dll"},
    });
}

TEST_F(Packages, WhatOnlyDecryptionShowsIsRefusedToo)
{
    const RawEntry page{"index.html", "<p>"};
    const std::pair<Entries, std::string> cases[] = {
        {current_package({.recipient_hex = to_hex(x25519_public_key(SecretKey::random()))}),
            "The package was prepared for the Device Delivery Identity of another computer."},
        {current_package(setting("ephemeral_public_key_hex", std::string(64, '0'))), "Cannot unwrap the package key"},
        {current_package(setting("wrapped_key_nonce_hex", std::string(48, '0'))), "Cannot unwrap the package key"},
        {current_package(setting("payload_nonce_hex", std::string(48, '0'))), "Protected payload integrity check"},
        {current_package(setting("plaintext_sha256", std::string(64, '0'))), "Decrypted payload SHA-256 mismatch."},
        {current_package({.files = {{"app/index.html"}}}), "Decrypted runtime does not contain an HTML entry point."},
        {current_package({.files = {page, {"../escaped"}}}), "Unsafe product package path was rejected: "},
        {current_package({.files = {page, {.name = "bomb", .declared_size = 2 * GIB}}}), "Decrypted runtime size is"},
        {first_generation_package({.files = {{"", "\xff"}}}), "Decrypted runtime is not a UTF-8 document."},
    };
    for (const auto& [entries, refusal] : cases) {
        EXPECT_THAT(inspect(entries).errors, IsEmpty());
        EXPECT_THAT(error_of(decrypt_into_folder(entries)), StartsWith(refusal));
        EXPECT_FALSE(path_exists(folder / "index.html")) << refusal;
    }
}

} // namespace
} // namespace velmora
