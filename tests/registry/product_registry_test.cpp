/*
 * Exercises the stored list of products: loading it, repairing it against the disk, changing it
 * and looking records up. A load is also a write, because it corrects the records and saves the
 * result, so loads and changes compete for the same file. The tests therefore judge by what the
 * file holds afterwards, and not only by what a call returns.
 */
#include "registry/product_registry.h"

#include "json/json.h"
#include "registry/installed_layout.h"
#include "support/sandbox.h"

#include <thread>

namespace velmora {
namespace {

// Gives a record that a load accepts as installed, because both its package and its receipt exist.
// The record is filled in first since both paths are worked out from it; tests then delete one
// file or alter one member.
ProductPackageRecord installed_on_disk(const std::string& id)
{
    ProductPackageRecord record{
        .id = id,
        .package_type = "Protected-QZP2",
        .entry_point = std::string(INSTALLED_PACKAGE_NAME),
        .installed = true,
        .verified = true,
        .installed_at = "unix:1",
        .last_verified_at = "unix:2",
        .install_path = product_releases_folder(id) / "r1",
        .cloud_managed = true,
    };
    put_file(installed_package_path(record), "package");
    put_file(install_receipt_path(record), "receipt");
    return record;
}

// Appends without looking for an equal id, which the thread test relies on to count its additions.
Result<ProductPackageState> add(const ProductPackageRecord& record)
{
    return change_product_registry([&](ProductPackageState& registry) -> Result<> {
        registry.products.push_back(record);
        return {};
    });
}

class ProductRegistry : public Sandbox {
protected:
    // Reads the file afresh and parses it directly, so no correction made by a load can hide what
    // was really saved.
    ProductPackageState stored() const { return must(json::parse<ProductPackageState>(must(read_file(file)))); }

    const Path file = must(product_registry_path());
};

TEST_F(ProductRegistry, StartsEmptyAndIsStoredByTheLoad)
{
    // A plain read answers with an empty registry and creates no file; only the load further down
    // stores one.
    EXPECT_THAT(read_product_registry().products, IsEmpty());
    EXPECT_FALSE(path_exists(file));

    const auto registry = get_product_packages();

    EXPECT_EQ(registry.schema_version, 2U);
    EXPECT_EQ(registry.platform_version, "2.7.24");
    EXPECT_EQ(must(read_file(file)), json::pretty(registry));
}

TEST_F(ProductRegistry, ALoadBringsTheRecordsIntoLineWithTheDisk)
{
    ProductPackageState registry{.installed_count = 99};
    // The order matters: the lines below pick these four out by index, from 0 for "whole" to 3 for
    // "no-receipt".
    for (const auto* id : {"whole", "unverified", "no-package", "no-receipt"})
        registry.products.push_back(installed_on_disk(id));
    registry.products[0].shortcut_created = true;
    registry.products[1].verified = false;
    must(remove_if_present(installed_package_path(registry.products[2])));
    must(remove_if_present(install_receipt_path(registry.products[3])));
    // This record has neither a package_id nor files on disk, and the load drops it. The next one
    // is not installed either, but it has a package_id and stays, with its blank state replaced by
    // not_installed.
    registry.products.push_back({.id = "local", .installed = true});
    registry.products.push_back({.id = "older", .package_id = "7", .runtime_state = " "});
    put_file(file, json::pretty(registry));

    get_product_packages();

    std::vector<std::string> states;
    for (const auto& record : stored().products) {
        states.push_back(fmt::format("{}: {}, {}, {}", record.id, record.runtime_state, record.integrity_status,
            record.installed_at.value_or("never")));
    }
    EXPECT_THAT(states,
        ElementsAre("whole: installed, verified, unix:1", "unverified: installed, verification_required, unix:1",
            "no-package: not_installed, not_available, never", "no-receipt: not_installed, not_available, never",
            "older: not_installed, not_available, never"));
    // Two records read as installed, but the unverified one is not counted. The 99 written above
    // is computed anew.
    EXPECT_EQ(stored().installed_count, 1U);
    EXPECT_FALSE(stored().products[0].shortcut_created);
}

TEST_F(ProductRegistry, AnInvalidFileIsMovedAsideAndNoEarlierOneIsLost)
{
    // The first content is JSON that breaks off, the second a byte that is not valid UTF-8. They
    // follow each other at once, so the names of the files moved aside must differ even then.
    for (const auto* content : {"{\"products\": [", "\xff"}) {
        put_file(file, content);
        EXPECT_THAT(get_product_packages().products, IsEmpty());
        EXPECT_THAT(stored().products, IsEmpty());
    }
    std::vector<std::string> kept;
    for (const auto& path : must(list_folder(file.parent_path()))) {
        if (path.filename().string().starts_with("product-packages.invalid-"))
            kept.push_back(must(read_file(path)));
    }
    EXPECT_THAT(kept, testing::UnorderedElementsAre("{\"products\": [", "\xff"));
}

TEST_F(ProductRegistry, AnUnreadableFileIsNeverWrittenOver)
{
    // Not even root can read a link to itself, and a replacement would succeed.
    std::filesystem::create_symlink(file, file);

    // The load hands back an empty registry and no error, while a change has to report that it
    // could not save.
    EXPECT_THAT(get_product_packages().products, IsEmpty());
    EXPECT_THAT(error_of(add(installed_on_disk("notes"))), StartsWith("Cannot save product package registry: "));

    EXPECT_TRUE(is_symlink(file));
}

TEST_F(ProductRegistry, AFailedChangeSavesNothing)
{
    must(add(installed_on_disk("notes")));

    // The list is cleared before the failure, so saving the altered registry regardless would be
    // noticed.
    const auto outcome = change_product_registry([](ProductPackageState& registry) -> Result<> {
        registry.products.clear();
        return fail("Changed my mind.");
    });

    EXPECT_EQ(error_of(outcome), "Changed my mind.");
    EXPECT_EQ(stored().installed_count, 1U);
}

TEST_F(ProductRegistry, NoChangeIsLostAmongLoadsAndChangesOfOtherThreads)
{
    std::vector<std::jthread> threads(4);
    for (auto& thread : threads) {
        thread = std::jthread([] {
            for (int round = 0; round < 5; ++round) {
                // The package_id keeps the record from being dropped by the loads that run in
                // between.
                must(add({.id = "notes", .package_id = "1"}));
                get_product_packages();
            }
        });
    }
    // Destroying a jthread joins it, so all 4 × 5 = 20 additions are finished before the file is
    // read.
    threads.clear();

    EXPECT_EQ(stored().products.size(), 20U);
}

TEST_F(ProductRegistry, FindsTheInstalledRecordUnderAnySpellingOfItsId)
{
    // "zenlo" comes first and answers to the same product, but it is not installed, so the change
    // must pass it by and reach the second record.
    must(add({.id = "zenlo", .package_id = "1"}));
    must(add(installed_on_disk("qz-live-zenthra")));

    const auto registry = must(change_product_record(" LIVE_ZENTHRA", [](auto& record) { record.name = "Found"; }));

    EXPECT_EQ(registry.products[0].name, "");
    EXPECT_EQ(registry.products[1].name, "Found");
    // An underscore may stand for the hyphen, but a blank inside the id may not.
    EXPECT_EQ(find_product_record(registry, "live zenthra"), nullptr);
}

} // namespace
} // namespace velmora
