/*
 * Checks that an installation broken off at any of its file operations leaves either the earlier
 * or the later version whole. One loop disturbs operation 1, 2, 3 and so on until the installation
 * has fewer, verifies what is there and puts the earlier version back. Two disturbances, a full
 * disk and a kill, are each combined with two kinds of replacement. The last tests look at the
 * staging folders of other products.
 */
#include "install/file_faults.h"
#include "install/installing.h"
#include "install/staging.h"
#include "support/child_process.h"

#include <set>

namespace velmora {
namespace {

// Version 1.0.0 is installed as revision 1, and revision 2 is to replace it.
class Interruption : public Installing {
protected:
    // Answers false when the installation had fewer than n operations.
    using Disturbance = std::function<bool(int n, const std::function<void()>& work)>;

    // An ASSERT that fails in here ends this function, and with it the loop, at the first bad
    // operation.
    void disturb_at_every_operation(const Disturbance& disturb)
    {
        std::set<uint64_t> revisions_left;
        must(install(earlier, 1));
        for (int n = 1;; ++n) {
            SCOPED_TRACE(fmt::format("at file operation {}", n));
            // Stays empty after a kill, because the work then ran in a child process with its own
            // copy of this variable.
            std::optional<bool> reported_success;
            put_file(download, raw_zip(later));
            // The installation ran to its end undisturbed, so every operation has had its turn.
            if (!disturb(n, [&] { reported_success = install_download().has_value(); }))
                break;

            const auto report = must(verify());
            const auto revision = *record().revision;
            ASSERT_THAT(report.errors, IsEmpty());
            ASSERT_EQ(report.version, revision == 1 ? "1.0.0" : "2.0.0");
            // A reported result must fit the disk: success exactly when revision 2 is in place.
            // After a kill nothing was reported, value_or() supplies the observed state, and
            // either revision will do.
            ASSERT_EQ(revision == 2, reported_success.value_or(revision == 2));
            revisions_left.insert(revision);

            // Sets the stage for the next n and also shows that a new installation clears what the
            // broken one left.
            const auto folders = folders_of(must(install(earlier, 1)));
            ASSERT_EQ(release_folders(), folders);
        }
        // Both results must have occurred among the disturbed runs, so some operations were hit
        // before the change of version and some after it.
        EXPECT_THAT(revisions_left, ElementsAre(1, 2));
    }

    void use_another_release()
    {
        earlier = current_package();
        later = current_package({.version = "2.0.0", .release = "r2"});
    }

    // The hardest case: other content for the folders that are in use.
    void use_the_same_release()
    {
        earlier = first_generation_package({.native_module = "one"});
        later = first_generation_package({.version = "2.0.0", .native_module = "two"});
    }

    // The error is the same for each kind of call, even for those that only read.
    static bool full_disk(int n, const std::function<void()>& work) { return fail_file_operation(n, ENOSPC, work); }

    std::vector<RawEntry> earlier;
    std::vector<RawEntry> later;

private:
    Result<ProtectedInstallationResult> install_download()
    {
        return install_protected_product_package(app, path_text(download), "file-2", 2);
    }

    static std::vector<std::string> folders_of(const ProtectedInstallationResult& installed)
    {
        std::vector<std::string> folders{"ProtectedRuntime/sample-product/releases/r1"};
        if (!installed.module_path.empty())
            folders.emplace_back("TrustedModules/sample-product/r1");
        return folders;
    }
};

TEST_F(Interruption, AFailureOnTheWayToAnotherRelease)
{
    use_another_release();
    disturb_at_every_operation(full_disk);
}

TEST_F(Interruption, AFailureWhileInstallingTheSameRelease)
{
    use_the_same_release();
    disturb_at_every_operation(full_disk);
}

TEST_F(Interruption, AKillOnTheWayToAnotherRelease)
{
    use_another_release();
    disturb_at_every_operation(kill_at_file_operation);
}

TEST_F(Interruption, AKillWhileInstallingTheSameRelease)
{
    use_the_same_release();
    disturb_at_every_operation(kill_at_file_operation);
}

TEST_F(Interruption, WhatAnotherProductLeftStagedIsCleared)
{
    put_file(product_releases_folder("other") / ".staging/product-package.zip", "half");
    must(install(current_package()));
    EXPECT_FALSE(path_exists(product_releases_folder("other") / ".staging"));
}

// As by another program on the workspace, such as one in another network namespace.
TEST_F(Interruption, AnInstallationUnderWayKeepsItsStagingUntilItEnds)
{
    const auto theirs = product_releases_folder("other") / ".staging/product-package.zip";
    {
        // Kept outside the function given to the fork, so that the staging does not end when that
        // function returns.
        std::optional<Staging> staging;
        const LingeringFork other([&] {
            staging = must(begin_staging("other"));
            put_file(staging->package(), "half");
        });

        // Another product can be installed meanwhile, and its clearing must spare a staging that
        // is still in use.
        must(install(current_package()));
        EXPECT_TRUE(is_file(theirs));
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(error_of(install(current_package({.product_id = "other"}))),
            "Cannot create protected installation staging directory: another installation of this product is under "
            "way");
        // The second installation may wait a moment for the first, but must then refuse instead of
        // waiting for its end.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, os::A_MOMENT + std::chrono::seconds(1));
        EXPECT_TRUE(is_file(theirs));
    } // Killed, as a crash would end it.

    // With its owner gone, the same staging is now a remainder, and installing a different product
    // clears it.
    must(install(current_package()));
    EXPECT_FALSE(path_exists(theirs.parent_path()));
    must(install(current_package({.product_id = "other"})));
    EXPECT_THAT(release_folders(), testing::Contains("ProtectedRuntime/other/releases/r1"));
    EXPECT_FALSE(path_exists(protected_runtime_root() / "other/.staging.lock"));
}

} // namespace
} // namespace velmora
