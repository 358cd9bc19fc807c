#include "cloud/account.h"
#include "cloud/cloud_url.h"
#include "cloud/manifest.h"
#include "cloud/session.h"
#include "crypto/sha256.h"
#include "install/download_session.h"
#include "install/file_faults.h"
#include "install/installing.h"
#include "install/integrity.h"
#include "packages/delivery_identity.h"
#include "packages/examination.h"
#include "support/local_cloud.h"

#include <future>

// Over real TLS, against a cloud and a packer that share no code with the program.
namespace velmora {
namespace {

class Download : public CloudSandbox {
protected:
    Download()
        : CloudSandbox(LocalCloud::Stock::Empty)
    {
        cloud.call("publishProduct", json::Object{{"id", "notes"}, {"files", json::Object{{"index.html", "<p>hi"}}}});
        must(cloud_authenticate(cloud.url("desktop.login"), "ada", cloud.password("ada"), "test", false));
    }

    json::Value publish(json::Object release = {}, const std::string& product = "notes")
    {
        release.emplace("version", "1.0.0");
        return cloud.call("publishRelease", product, release);
    }

    // A second product, with a release of its own.
    void publish_tasks(json::Object release = {})
    {
        cloud.call("publishProduct", json::Object{{"id", "tasks"}});
        publish(std::move(release), "tasks");
    }

    Result<SecureDownloadGrant> authorize(uint64_t revision = 1, const std::string& product = "notes")
    {
        return create_package_download_session(
            cloud.url(TASK), product, revision, fmt::format("{}-r{}", product, revision));
    }

    Result<SecureDownloadResult> download(const SecureDownloadGrant& grant, const std::string& job = "job")
    {
        return download_secure_package(
            app, job, grant.download_url, grant.token, grant.filename, grant.size, grant.package_id, grant.revision);
    }

    static std::vector<Path> cached() { return list_folder(package_cache_folder()).value_or(std::vector<Path>()); }

    static constexpr std::string_view TASK = "api.createPackageDownload";
    HeadlessApp app;
};

TEST_F(Download, APackageOfEachGenerationGoesAllTheWay)
{
    for (const auto* format : {"current", "first"}) {
        const auto release = publish({{"format", format}, {"nativeModule", "MZ"}, {"fillerBytes", 3 * MIB}});
        const auto grant = must(authorize(*release["revision"].as_u64()));
        const auto file = must(download(grant));
        must(verify_package_integrity(file.local_path, grant.sha256, grant.size, grant.package_id, grant.revision));
        const auto installed =
            must(install_protected_product_package(app, file.local_path, grant.package_id, grant.revision));
        EXPECT_THAT(must(verify_installed_protected_product(app, "notes")).errors, IsEmpty());
        EXPECT_THAT(cached(), IsEmpty());
        EXPECT_EQ(app.events("qz-download-progress").back(),
            json::compact(DownloadProgressEvent{"job", grant.size, grant.size, 100}));

        const auto key = parse_content_key(release["contentKeyHex"].as_string().value_or(""), "Key");
        must(make_folders(home() / format));
        must(must(ProtectedPackage::open(installed.package_path, PayloadCheck::Keep))
                .decrypt_into(home() / format, key ? std::optional(*key) : std::nullopt));
        EXPECT_THAT(must(read_file(home() / format / "index.html")), StartsWith("<p>hi"));
    }
}

TEST_F(Download, EachRequestCarriesItsOwnTokenOnly)
{
    publish();
    const auto grant = must(authorize());
    must(download(grant));

    const auto session_token = get_cloud_auth_state()->access_token;
    const auto session = cloud.requests(TASK).at(0);
    EXPECT_EQ(session["headers"]["x-qz-desktop-session"], session_token);
    EXPECT_EQ(
        session["headers"]["x-qz-delivery-public-key"], must(get_device_delivery_identity_status()).public_key_hex);
    EXPECT_EQ(session["json"]["revision"], 1);

    const auto transfer = cloud.requests("package").at(0);
    EXPECT_EQ(transfer["headers"]["authorization"], "Bearer " + grant.token);
    EXPECT_THAT(json::compact(transfer), Not(HasSubstr(session_token)));
}

TEST_F(Download, ASessionNeedsASignInItsTaskAndAllIds)
{
    EXPECT_EQ(error_of(create_package_download_session(cloud.url("api.health"), "notes", 1, "p")),
        "The secure download session endpoint is invalid.");
    EXPECT_THAT(error_of(authorize(0)), StartsWith("Product ID, Package ID and revision are required"));
    must(clear_cloud_auth_state());
    EXPECT_THAT(error_of(authorize()), StartsWith("Authenticate your Cloud license"));
    EXPECT_THAT(cloud.requests(TASK), IsEmpty());
}

TEST_F(Download, AGrantIsCheckedBeforeThePageSeesIt)
{
    publish();
    const auto good = cloud.call("grantDownload", "notes-r1", std::string(64, '9')).members();
    const auto granting = [&](const char* key, const json::Value& value) {
        auto grant = good;
        grant[key] = value;
        return json::Object{{"json", json::Object{{"success", true}, {"download", grant}}}};
    };
    const auto answering = [](const char* body) { return json::Object{{"body", body}}; };

    const std::pair<json::Object, std::string> cases[] = {
        {{{"refuse", 403}, {"message", "Not yours."}},
            "Secure download session failed · HTTP 403 · server: Not yours."},
        {{{"hangUp", true}}, "Secure download session request failed: "},
        {answering("<html>"), "Secure download session response is invalid: "},
        {answering(R"({"success":false,"error":{"message":"Later."}})"), "Later."},
        {answering(R"({"success":false,"error":"Later."})"), "The server rejected the secure download session."},
        {answering(R"({"success":true})"), "The server returned no secure download grant."},
        {granting("token", "qzd_" + std::string(63, 'a')), "The secure download token format is invalid."},
        {granting("package_id", "other"), "The secure download grant does not match the selected package."},
        {granting("revision", 2), "The secure download grant does not match the selected package."},
        {granting("sha256", "00"), "The secure download grant contains an invalid SHA-256 digest."},
        {granting("url", "https://evil.test/p"), error_of(validate_cloud_url("https://evil.test/p"))},
    };
    for (const auto& [fault, refusal] : cases) {
        cloud.call("clearFaults");
        cloud.fault(TASK, fault);
        EXPECT_THAT(error_of(authorize()), StartsWith(refusal));
    }
}

TEST_F(Download, ArgumentsFromThePageDecideNoPathAndNoHost)
{
    publish();
    const auto good = must(authorize());
    const auto with = [&](std::string SecureDownloadGrant::* member, const char* value) {
        auto grant = good;
        grant.*member = value;
        return download(grant);
    };
    EXPECT_EQ(error_of(with(&SecureDownloadGrant::token, "qzd_\r\nX: y")), "The secure download token is invalid.");
    EXPECT_EQ(error_of(with(&SecureDownloadGrant::filename, "a/..")), "The package filename is invalid.");
    EXPECT_FALSE(with(&SecureDownloadGrant::download_url, "https://evil.test/package"));
    EXPECT_EQ(cloud.requests().size(), 2U) << "the sign-in and the session";

    const auto named = Path(must(with(&SecureDownloadGrant::filename, "../../x.zip")).local_path);
    EXPECT_EQ(named.parent_path(), package_cache_folder());
    EXPECT_THAT(path_text(named.filename()), EndsWith("-x.zip"));
    for (const auto* job : {"../../up", "/tmp/x", "a/b\\c", "..", "*?\n"}) {
        const auto file = Path(must(download(good, job)).local_path);
        EXPECT_EQ(file.parent_path(), package_cache_folder()) << job;
        EXPECT_THAT(path_text(file.filename()), EndsWith(good.filename)) << job;
    }
}

TEST_F(Download, JobsWhosePackagesShareAFileNameInstallEachItsOwn)
{
    publish({{"packageFile", "package.qzp"}});
    publish_tasks({{"packageFile", "package.qzp"}});
    const auto notes = must(authorize());
    const auto tasks = must(authorize(1, "tasks"));
    ASSERT_EQ(notes.filename, tasks.filename);

    // Both are downloaded before either is checked, as when the page runs two jobs side by side.
    const auto notes_file = must(download(notes, "download-1"));
    const auto tasks_file = must(download(tasks, "download-2"));
    for (const auto& [grant, file] : {std::pair(notes, notes_file), std::pair(tasks, tasks_file)}) {
        must(verify_package_integrity(file.local_path, grant.sha256, grant.size, grant.package_id, grant.revision));
        const auto installed =
            must(install_protected_product_package(app, file.local_path, grant.package_id, grant.revision));
        EXPECT_EQ(installed.product_id + "-r1", grant.package_id);
    }
    EXPECT_THAT(cached(), IsEmpty());
}

TEST_F(Download, APackageIsInstalledOnlyUnderAPackageIdOfItsProduct)
{
    publish();
    publish_tasks();
    must(load_cloud_product_manifest(cloud.url("api.platformManifest"), true));
    const auto file = must(download(must(authorize(1, "tasks")))).local_path;

    EXPECT_EQ(error_of(install_protected_product_package(app, file, "notes-r1", 1)),
        "Protected package was rejected: Product mismatch: the package holds tasks, not notes.");
    EXPECT_THAT(read_product_registry().products, IsEmpty());
    EXPECT_EQ(must(install_protected_product_package(app, file, "tasks-r1", 1)).product_id, "tasks");
}

TEST_F(Download, ACancelTakesThePackageOfAJobThatEndedAndNothingElse)
{
    publish();
    publish_tasks();
    must(download(must(authorize()), "ended"));
    const auto other = must(download(must(authorize(1, "tasks")), "other"));
    put_file(home() / "own.zip", "the customer's");

    EXPECT_FALSE(must(cancel_secure_package_download("ended")));
    EXPECT_THAT(cached(), ElementsAre(other.local_path));
    EXPECT_FALSE(must(cancel_secure_package_download(path_text(home() / "own.zip"))));
    EXPECT_TRUE(is_file(home() / "own.zip"));
}

TEST_F(Download, ABadStreamLeavesNoFile)
{
    publish({{"fillerBytes", 100'000}});
    const std::pair<json::Object, std::string> cases[] = {
        {{{"refuse", 401}}, "Secure package gateway returned HTTP 401."},
        {{{"hangUp", true}}, "Secure package transfer failed: "},
        {{{"body", "short"}}, "Package size mismatch before transfer: expected "},
        {{{"truncate", 5000}}, "Cannot read protected package stream: "},
        {{{"truncate", 5000}, {"unannounced", true}}, "Incomplete package transfer: expected "},
        {{{"overrun", 1}}, "Package stream exceeded the authorized size."},
        {{{"overrun", "endless"}}, "Package stream exceeded the authorized size."},
    };
    for (const auto& [fault, refusal] : cases) {
        cloud.call("clearFaults");
        cloud.fault("package", fault);
        EXPECT_THAT(error_of(download(must(authorize()))), StartsWith(refusal));
        EXPECT_THAT(cached(), IsEmpty()) << refusal;
    }
}

TEST_F(Download, AnEndlessAnswerEndsAtTheLimitAndLeavesNothing)
{
    constexpr auto TOO_LARGE = "Package stream exceeded the authorized size.";
    const auto oversized = [](uint64_t stated, uint64_t limit) {
        return fmt::format(
            "The package is too large to download: {} bytes stated, at most {} bytes accepted.", stated, limit);
    };
    constexpr uint64_t HUGE = uint64_t{1} << 50;
    const struct {
        uint64_t stated_size;
        uint64_t limit;
        std::string error;
    } cases[] = {
        {0, MIB, TOO_LARGE},
        {MIB, MIB, TOO_LARGE},
        {MIB + 1, MIB, oversized(MIB + 1, MIB)},
        {HUGE, MIB, oversized(HUGE, MIB)},
    };
    publish();
    cloud.fault("package", {{"overrun", "endless"}});
    // Should the limit not hold, the endless answer ends here rather than on a full disk.
    uint64_t taken = 0;
    app.on_event = [&](auto, const std::string& payload) {
        taken = must(json::parse<DownloadProgressEvent>(payload)).downloaded_bytes;
        if (taken > 64 * MIB)
            must(cancel_secure_package_download("job"));
    };
    for (const auto& [stated_size, limit, error] : cases) {
        SCOPED_TRACE(fmt::format("{} bytes stated, {} allowed", stated_size, limit));
        const auto grant = must(authorize());
        const auto requests = cloud.requests("package").size();
        taken = 0;

        EXPECT_EQ(error_of(download_secure_package_up_to(app, "job", grant.download_url, grant.token, grant.filename,
                      stated_size, grant.package_id, grant.revision, limit)),
            error);
        EXPECT_LE(taken, limit);
        EXPECT_THAT(cached(), IsEmpty());
        if (error != TOO_LARGE) {
            EXPECT_EQ(cloud.requests("package").size(), requests) << "refused before the request";
        }
    }
    // The command's own limit is the largest package that inspection accepts.
    auto grant = must(authorize());
    grant.size = HUGE;
    EXPECT_EQ(error_of(download(grant)), oversized(HUGE, MAX_PACKAGE_SIZE));
    EXPECT_THAT(cached(), IsEmpty());
}

TEST_F(Download, AFullDiskAtAnyMomentLeavesNothingButTheWholePackage)
{
    publish({{"fillerBytes", 100'000}});
    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(fmt::format("at file operation {}", n));
        const auto grant = must(authorize());
        std::optional<Result<SecureDownloadResult>> outcome;
        if (!fail_file_operation(n, ENOSPC, [&] { outcome = download(grant); }))
            break;
        if (*outcome) {
            EXPECT_THAT(cached(), ElementsAre((*outcome)->local_path));
            EXPECT_EQ(must(sha256_file_hex((*outcome)->local_path)), grant.sha256);
            must(remove_if_present((*outcome)->local_path));
        } else {
            ++failures;
            // The cause must reach the page, which tells the customer to free some room.
            const auto& refusal = outcome->error().text;
            EXPECT_THAT(
                refusal, AnyOf(StartsWith("Secure package transfer failed: "), EndsWith(os_error(ENOSPC).text)));
            EXPECT_THAT(cached(), IsEmpty()) << refusal;
        }
    }
    EXPECT_GT(failures, 0);
}

TEST_F(Download, ACancelEndsAStalledTransfer)
{
    publish({{"fillerBytes", 100'000}});
    const auto grant = must(authorize());
    cloud.fault("package", {{"stall", 4096}});
    auto running = std::async(std::launch::async, [&] { return download(grant); });
    EXPECT_TRUE(eventually([&] { return !app.events("qz-download-progress").empty(); }));

    EXPECT_TRUE(must(cancel_secure_package_download("job")));
    EXPECT_EQ(error_of(running.get()), "Download cancelled by user.");
    EXPECT_THAT(cached(), IsEmpty());
    EXPECT_FALSE(must(cancel_secure_package_download("job")));
}

} // namespace
} // namespace velmora
