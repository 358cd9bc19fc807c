#include "host/assets.h"

#include "host/origins.h"
#include "support/sandbox.h"

namespace velmora {

extern const host::EmbeddedFiles SAMPLE_SITE;

namespace host {
namespace {

TEST(EmbeddedAssets, FallBackToTheEntryPage)
{
    const std::tuple<std::string, std::string_view, std::string_view> cases[] = {
        {"", "<p>entry</p>\n", "text/html"},
        {"/", "<p>entry</p>\n", "text/html"},
        {"/view%2Dmode.js?v=1#top", "export {};\n", "text/javascript"},
        {"/about/", "<p>about</p>\n", "text/html"},
        {"/guide", "<p>guide</p>\n", "text/html"},
        {"/About.html", "<p>entry</p>\n", "text/html"},
        {"/missing.js", "<p>entry</p>\n", "text/html"},
    };
    for (const auto& [path, body, type] : cases) {
        const auto asset = find_embedded_asset(SAMPLE_SITE, "velmora://localhost" + path).value();
        EXPECT_EQ(asset.body, body) << path;
        EXPECT_EQ(asset.content_type, type) << path;
    }
}

TEST(EmbeddedAssets, AStreamThatBreaksOffCountsAsMissing)
{
    auto file = SAMPLE_SITE.front();
    EXPECT_TRUE(read_embedded_file({&file, 1}, file.key));
    file.brotli_stream.remove_suffix(2);
    EXPECT_FALSE(read_embedded_file({&file, 1}, file.key));
}

using FolderAssets = Sandbox;

TEST_F(FolderAssets, NeverLeaveTheirFolder)
{
    const auto folder = must(resolve_path(home())) / "run";
    put_file(folder / "index.html", "");
    put_file(folder / "a b/Game.WASM", "");
    put_file(home() / "secret.txt", "");
    put_file(home() / "run-other/index.html", "");
    std::filesystem::create_symlink(home() / "secret.txt", folder / "link.txt");
    const auto find = [&](const std::string& path) { return find_folder_asset(folder, "velmora-product://p" + path); };

    EXPECT_EQ(find("/?level=2").value().file, folder / "index.html");
    EXPECT_EQ(find("/a%20b/Game.WASM").value().content_type, "application/wasm");
    for (const auto& path : std::vector<std::string>{"/missing", "/a%20b", "/../secret.txt", "/..%2Fsecret.txt",
             "/..%2frun-other/index.html", "/link.txt", "/index.html%00.png", "/" + home().string() + "/secret.txt"})
        EXPECT_FALSE(find(path)) << path;
}

TEST(Origins, EachWindowStaysWhereItBelongs)
{
    const std::tuple<std::string_view, bool, bool> cases[] = {
        // The address; may "main" load it; may the window "product-a".
        {"velmora://localhost/index.html", true, false},
        {"velmora://localhost.evil.test/", false, false},
        {"velmora://localhost@evil.test/", false, false},
        {"velmora-product://product-a/x.html", false, true},
        {"velmora-product://product-ab/x.html", false, false},
        {"https://velmora.example/", false, true},
        {"about:blank", false, true},
        {"file:///etc/passwd", false, false},
    };
    for (const auto& [url, main, product] : cases) {
        EXPECT_EQ(main_window_may_load(url), main) << url;
        EXPECT_EQ(product_window_may_load("product-a", url), product) << url;
    }
}

} // namespace
} // namespace host
} // namespace velmora
