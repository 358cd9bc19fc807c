#pragma once

#include "json/value.h"
#include "support/raw_zip.h"

#include <functional>

// Product packages for tests, signed with the build folder's throw-away key:
//
//     put_file(path, raw_zip(current_package({.product_id = "notes", .release = "r2"})));
namespace velmora {

inline const std::string TEST_CONTENT_KEY_HEX(64, 'c'); // Of every first-generation package built here.

struct PackageRecipe {
    std::string product_id = "sample-product";
    std::string product_name = "Sample Product";
    std::string version = "1.0.0";
    std::string release = "r1";
    // The inner ZIP. The first generation takes the content of the first file as its document.
    std::vector<RawEntry> files = {{"index.html", "<!doctype html><title>Sample</title>"}};

    std::string recipient_hex; // Current generation; left empty, this computer's delivery identity.
    std::string native_module; // First generation: the content of modules/engine.dll, unless empty.

    bool foreign_signer = false;
    // Runs on envelope.json or product.json before it is signed.
    std::function<void(json::Object&)> edit;
};

// The entries of the package, for the test to tamper with or to hand to raw_zip.
std::vector<RawEntry> current_package(const PackageRecipe& recipe = {});
std::vector<RawEntry> first_generation_package(const PackageRecipe& recipe = {});

// Ed25519 with the key that the program trusts, as hexadecimal text.
std::string sign_hex(std::string_view message);

} // namespace velmora
