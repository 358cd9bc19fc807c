/*
 * Exercises the installation of protected packages from the download to the installed product. The
 * tests build a package from a recipe, install it through the fixture and read the outcome back
 * from the registry, the receipt, the folders and the latest logs. They cover replacement by
 * another release, a product that is running, refused and swapped packages, and damage that a new
 * installation mends. The last one holds the older commands to their single product.
 */
#include "common/text.h"
#include "crypto/sha256.h"
#include "install/installing.h"
#include "install/legacy_commands.h"

namespace velmora {
namespace {

using testing::Contains;

// The check for `from` matters: a replacement that matches nothing would leave the file whole, and
// the caller would test damage that never happened. A failed ASSERT here returns from this
// function only, not from the test.
void replace_in_file(const Path& path, std::string_view from, std::string_view to)
{
    const auto content = must(read_file(path));
    ASSERT_THAT(content, HasSubstr(from));
    put_file(path, replace_all(content, from, to));
}

TEST_F(Installing, InstallsRegistersAndReports)
{
    const auto package = current_package({.product_id = "live-zenthra", .release = "Spring 2/B"});
    const auto result = must(install(package, 7));

    // Both names are changed for the folder: live-zenthra becomes zenlo, and "Spring 2/B" becomes
    // spring-2-b, so its slash opens no further folder level.
    const auto folder = programdata_root() / "ProtectedRuntime/zenlo/releases/spring-2-b";
    EXPECT_EQ(result.install_path, folder);
    EXPECT_EQ(result.files_installed, 2U);
    EXPECT_TRUE(result.cache_removed && !path_exists(download));
    // The list must match exactly, so a staging folder or other remainder beside the receipt and
    // the package fails the test.
    EXPECT_THAT(must(list_folder(folder)), ElementsAre(folder / ".qz-product-install.json", result.package_path));
    EXPECT_EQ(must(read_file(result.package_path)), raw_zip(package));

    const auto stored = record();
    EXPECT_EQ(stored.id, "zenlo");
    EXPECT_EQ(stored.build_number, "r7");
    // The receipt is compared as text, layout included. Its time cannot be known beforehand and is
    // taken from the record, so the two must agree on the moment of installation.
    EXPECT_EQ(must(read_file(install_receipt_path(stored))),
        json::pretty(InstallReceipt{1, "live-zenthra", "Sample Product", "1.0.0", "Spring 2/B", "protected-qzp2",
            "file-7", 7, sha256_hex(raw_zip(package)), *stored.installed_at}));

    std::vector<double> progress;
    for (const auto& event : app.events("qz-install-progress"))
        progress.push_back(must(json::parse<InstallProgressEvent>(event)).overall_progress);
    // Events must come in exactly this order, none repeated or left out, and 100 must be the last.
    EXPECT_THAT(progress, ElementsAre(82, 85, 89, 94, 97, 99, 100));
    EXPECT_EQ(latest_log("protected-installation")["outcome"], "INSTALLED");

    // What the installation recorded without reading again is what a full verification finds.
    const auto fresh = latest_log("installed-runtime-integrity");
    EXPECT_EQ(fresh["accepted"], true);
    // `fresh` was read before this call, because a verification writes a log of the same name. The
    // other spelling of the ID, Live_Zenthra, must lead to the same product.
    EXPECT_EQ(fresh, json::to_value(must(verify_installed_protected_product(app, "Live_Zenthra"))));
}

// Version 0.9.0 in r0 takes the place of 1.0.0 in r1, so an installation may also go back to an
// older version. The first package has a native module and the second has none, which shows that
// the old module goes as well.
TEST_F(Installing, AnotherReleaseReplacesTheEarlierWithItsModule)
{
    const auto first = must(install(first_generation_package({.native_module = "MZ"})));
    EXPECT_EQ(first.module_path, programdata_root() / "TrustedModules/sample-product/r1/engine.dll");
    EXPECT_EQ(must(read_file(first.module_path)), "MZ");
    EXPECT_EQ(first.files_installed, 3U);
    EXPECT_EQ(record().package_type, "protected-qzp1");

    const auto running = product_runtime_cache(PRODUCT) / "session/index.html";
    put_file(running, "in use");
    put_file(home() / "own.zip", raw_zip(current_package({.version = "0.9.0", .release = "r0"})));
    // This package lies in the home folder and not in the package cache, so it is installed from
    // there, kept, and reported as not removed.
    EXPECT_FALSE(must(install_protected_product_package(app, path_text(home() / "own.zip"), "old", 2)).cache_removed);

    EXPECT_TRUE(is_file(home() / "own.zip") && is_file(running));
    // The list also covers module folders, so this proves that both releases/r1 and
    // TrustedModules/sample-product/r1 are gone.
    EXPECT_THAT(release_folders(), ElementsAre("ProtectedRuntime/sample-product/releases/r0"));
    EXPECT_EQ(read_product_registry().products.size(), 1U);
    EXPECT_EQ(must(verify()).version, "0.9.0");
}

TEST_F(Installing, ARunningProductStaysRunningThroughInstallationsAndVerification)
{
    must(install(current_package()));
    const auto window = must(app.open_product_window({.label = "product-sample-product"}));

    // The first round installs the release that is already there again, the second moves to a new
    // one. Neither may reset the state while the window is open.
    for (const auto& [release, revision] : {std::pair{"r1", 1U}, {"r2", 2U}}) {
        must(install(current_package({.release = release}), revision));
        EXPECT_EQ(record().runtime_state, "running") << release;
    }
    EXPECT_TRUE(must(verify()).accepted);
    EXPECT_EQ(record().runtime_state, "running");
    // Damage is told all the same.
    put_file(install_receipt_path(record()), "{");
    EXPECT_FALSE(must(verify()).accepted);
    // Damage outranks the open window: the state leaves "running" although the product was not
    // closed.
    EXPECT_EQ(record().runtime_state, "repair_required");

    must(window->close());
    // With the window closed, an installation replaces "repair_required" by "installed", and a
    // passed verification leaves it at that.
    must(install(current_package({.release = "r3"}), 3));
    EXPECT_EQ(record().runtime_state, "installed");
    EXPECT_TRUE(must(verify()).accepted);
    EXPECT_EQ(record().runtime_state, "installed");
}

TEST_F(Installing, ARefusedPackageLeavesWhatWasInstalled)
{
    must(install(current_package()));
    const auto before = record();

    auto altered = current_package();
    // One flipped bit is enough to break the payload's hash. The second altered package names
    // another product, whose refusal must not touch the record of this one either.
    altered[1].content[0] ^= 1;
    auto altered_other = current_package({.product_id = "other"});
    altered_other[1].content[0] ^= 1;
    const std::pair<std::vector<RawEntry>, std::string> cases[] = {
        {altered, "Protected package was rejected: Protected payload SHA-256 mismatch."},
        {altered_other, "Protected package was rejected: Protected payload SHA-256 mismatch."},
        {current_package({.foreign_signer = true}), "Protected package was rejected: Package signature verification"},
        {current_package({.product_id = "../../x"}), "Protected package was rejected: The Product ID"},
        {current_package({.recipient_hex = std::string(64, '9')}), "The package was prepared for the Device Delivery"},
    };
    for (const auto& [package, refusal] : cases) {
        EXPECT_THAT(error_of(install(package, 2)), StartsWith(refusal));
        EXPECT_EQ(latest_log("protected-installation")["outcome"], "FAILED");
        // The whole record is compared, so a refusal may not even change a state or a time in it.
        EXPECT_EQ(record(), before);
        EXPECT_THAT(release_folders(), ElementsAre("ProtectedRuntime/sample-product/releases/r1"));
    }
    // The fixture still passes the ID "file-0" here, so it is the release number 0 alone that
    // counts as missing.
    EXPECT_THAT(error_of(install(current_package(), 0)), StartsWith("Product File ID and release number are required"));

    // A refusal may quote the package; what looks like a secret in it stays out of the logs.
    auto quoting = current_package();
    // The entry's name itself holds the secret. The caller's error quotes it in full, while the
    // log's detail must end with the redacted form.
    quoting.push_back({"../token=abc", "x"});
    EXPECT_THAT(error_of(install(quoting)), HasSubstr("token=abc"));
    EXPECT_THAT(
        latest_log("protected-installation")["detail"].as_string().value_or(""), EndsWith(R"(token="[REDACTED]")"));
    EXPECT_TRUE(must(verify()).accepted);
}

// The download is inspected and later read again, and the file may change in between. Each swap is
// therefore made from inside the installation, by a progress event.
TEST_F(Installing, APackageSwappedAfterItsInspectionIsRefused)
{
    const std::pair<PackageRecipe, std::string> swaps[] = {
        {{.foreign_signer = true}, "Protected package was rejected: "},
        {{.recipient_hex = std::string(64, '9')}, "The package was prepared for"},
        {{.product_id = "other"}, "The protected product package changed during its installation."},
    };
    for (const auto& swap : swaps) {
        // The handler stays set for the next round, which is harmless: install() first writes a
        // good download again, and the handler is replaced before that.
        app.on_event = [&](std::string_view, const std::string& event) {
            if (event.contains("Installing Protected Runtime"))
                put_file(download, raw_zip(current_package(swap.first)));
        };
        EXPECT_THAT(error_of(install(current_package())), StartsWith(swap.second));
        // Empty folders would be listed too, so nothing at all may remain of the attempt.
        EXPECT_THAT(release_folders(), IsEmpty());
    }
}

// Each round damages a sound installation, expects the matching fault and then installs the same
// package again. That last step also keeps the damages apart, since each round starts without the
// earlier faults.
TEST_F(Installing, VerificationFindsEachDamageAndInstallingAgainMendsIt)
{
    EXPECT_EQ(error_of(verify()), "The protected product is not installed. Reinstall the product.");
    const auto package = first_generation_package({.native_module = "MZ"});
    // The paths taken here serve all rounds, because each new installation goes to the same
    // release folder.
    const auto installed = must(install(package));
    const auto receipt = install_receipt_path(record());
    const auto change_record = [](auto change) { must(change_product_record(PRODUCT, change)); };

    // Each entry holds the damage, the start of the expected error and the recovery action. A
    // spoiled or exchanged package and an unreadable receipt call for "repair_or_reinstall", the
    // other faults for "verify_or_repair". The second entry builds a package from the same recipe,
    // and its bytes still differ from the installed ones.
    const std::tuple<std::function<void()>, std::string, std::string> damages[] = {
        {[&] { replace_in_file(installed.package_path, "QZP1", "QZPx"); }, "Protected payload integrity check failed",
            "repair_or_reinstall"},
        {[&] { put_file(installed.package_path, raw_zip(first_generation_package({.native_module = "MZ"}))); },
            "Installed package SHA-256 mismatch.", "repair_or_reinstall"},
        {[&] { put_file(receipt, "{"); }, "Invalid installation receipt: ", "repair_or_reinstall"},
        {[&] { replace_in_file(receipt, "file-1", "file-2"); }, "The installation receipt does not",
            "verify_or_repair"},
        {[&] { change_record([](auto& stored) { stored.version = "9"; }); }, "The product registry does not",
            "verify_or_repair"},
        {[&] { put_file(Path(installed.install_path) / "x/index.html", ""); },
            "The installation folder holds unexpected files: x", "verify_or_repair"},
        {[&] { put_file(installed.module_path, "evil"); }, "Installed native module SHA-256", "verify_or_repair"},
        {[&] {
             // The files are copied to the new place first, so that the location is at fault and
             // not an absent file.
             std::filesystem::copy(installed.install_path, home() / "r1");
             change_record([&](auto& stored) { stored.install_path = home() / "r1"; });
         },
            "The installation lies outside", "verify_or_repair"},
    };
    for (const auto& [damage, fault, recovery] : damages) {
        damage();
        const auto report = must(verify());
        // One damage may raise further errors beside the expected one.
        EXPECT_THAT(report.errors, Contains(StartsWith(fault)));
        EXPECT_EQ(report.recovery_action, recovery) << fault;
        EXPECT_EQ(record().runtime_state, "repair_required");
        EXPECT_FALSE(report.accepted || record().verified || record().last_verified_at);

        must(install(package));
        EXPECT_THAT(must(verify()).errors, IsEmpty()) << fault;
    }

    // A package that cannot be inspected at all makes verification return an error instead of a
    // report. The record and the log must show the damage nonetheless.
    put_file(installed.package_path, "cut");
    EXPECT_THAT(error_of(verify()), StartsWith("Protected package inspection failed: "));
    EXPECT_EQ(record().integrity_status, "damaged");
    EXPECT_EQ(latest_log("installed-runtime-integrity")["accepted"], false);
}

TEST_F(Installing, TheOlderCommandsKnowOneProductAndNeverInstall)
{
    // An unknown ID and a known product without a record are told apart, by all three commands
    // alike.
    for (const auto command : {install_product_package, verify_product_package, uninstall_product_package}) {
        EXPECT_EQ(error_of(command("zenlo")), "Unknown product package.");
        EXPECT_EQ(error_of(command("live-dalvory")), "Live Dalvory package record is missing.");
    }
    must(install(current_package({.product_id = "live-dalvory"})));
    // This holds even though the product is installed by now: the older command refuses in any
    // case.
    EXPECT_THAT(
        error_of(install_product_package("live-dalvory")), StartsWith("Legacy local installation is disabled."));

    must(change_product_record("live-dalvory", [](auto& stored) { stored.verified = false; }));
    // The product counts as installed although its record was just marked as not verified.
    EXPECT_EQ(must(verify_product_package("live-dalvory")).installed_count, 1U);
    EXPECT_EQ(must(uninstall_product_package("live-dalvory")).installed_count, 0U);
    // Uninstalling clears these fields but keeps the record; without one, record() would throw.
    EXPECT_FALSE(record().installed || record().installed_at);

    must(remove_if_present(install_receipt_path(record())));
    EXPECT_THAT(error_of(verify_product_package("live-dalvory")), StartsWith("Download and install the managed"));
}

} // namespace
} // namespace velmora
