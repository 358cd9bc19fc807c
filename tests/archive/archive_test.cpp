#include "archive/unpack.h"
#include "archive/zip_writer.h"
#include "support/raw_zip.h"
#include "support/sandbox.h"

namespace velmora {
namespace {

class Archive : public Sandbox {
protected:
    Path area() const { return home() / "area"; }

    Result<Unpacked> unpack_bytes(const std::string& bytes, const std::stop_token& stop = {})
    {
        must(make_folders(area()));
        auto archive = TRY(ZipReader::open(bytes_of(bytes)));
        return unpack(archive, area() / "product", stop);
    }
};

TEST_F(Archive, WhatIsWrittenReadsBack)
{
    const ZipMember members[] = {{"größe.txt", std::string(600'000, 'x')}, {"a/empty", ""}};
    put_file(home() / "out.zip", must(make_zip(members)));
    EXPECT_LT(must(size_of_file(home() / "out.zip")), 5'000U);

    auto archive = must(ZipReader::open(home() / "out.zip"));
    for (const auto& member : members)
        EXPECT_EQ(must(archive.read(must(archive.find_file(member.name)))), member.content);
    EXPECT_EQ(error_of(archive.find_file("A/empty")), "specified file not found in archive");
}

TEST_F(Archive, ContainsOnlyFilesThatOpen)
{
    const auto bytes = raw_zip({{"payload.bin", "x"}, {"assets/", ""}, {.name = "locked", .encrypted = true}});
    const auto archive = must(ZipReader::open(bytes_of(bytes)));
    for (const auto& [name, contained] : std::initializer_list<std::pair<std::string_view, bool>>{
             {"payload.bin", true}, {"Payload.bin", false}, {"assets/", false}, {"locked", false}, {"absent", false}})
        EXPECT_EQ(archive.contains_file(name), contained) << name;
}

TEST_F(Archive, SaysWhyItCannotOpenOrRead)
{
    EXPECT_THAT(error_of(ZipReader::open(bytes_of("no archive"))), StartsWith("invalid Zip archive: "));

    auto bytes = raw_zip({{"a", "content"}});
    bytes[bytes.find("content")] = 'k';
    EXPECT_EQ(error_of(unpack_bytes(bytes)), "Cannot read package entry a: invalid Zip archive: CRC error");
}

TEST_F(Archive, UnpacksFilesAndFolders)
{
    const auto unpacked = must(unpack_bytes(raw_zip({
        {"./", ""},
        {"index.html", "<p>", true},
        {"empty/", ""},
        {"deep\\er\\a.js", "1;"},
        {.name = "tool", .content = "#!", .mode = 0104777},
    })));
    EXPECT_EQ(unpacked.files, 3U);
    EXPECT_EQ(unpacked.bytes, 7U);
    EXPECT_EQ(must(read_file(area() / "product/deep/er/a.js")), "1;");
    EXPECT_TRUE(is_folder(area() / "product/empty"));
    EXPECT_EQ(mode_of(area() / "product/tool") & 07111, 0U);
}

TEST_F(Archive, ARefusedUnpackingLeavesNothing)
{
    const std::string too_large = "The product package expanded beyond the permitted size.";
    std::vector<RawEntry> crowd;
    for (uint64_t i = 0; i < MAX_UNPACKED_ENTRIES; ++i)
        crowd.push_back({std::to_string(i), ""});

    const std::pair<std::vector<RawEntry>, std::string> cases[] = {
        {{{"../out", "x"}}, "Unsafe product package path was rejected: ../out"},
        {{{"a\\..\\..\\out", "x"}}, "Unsafe product package path was rejected: a\\..\\..\\out"},
        {{{path_text(area() / "out"), "x"}}, "Unsafe product package path was rejected: /"},
        {{{.name = "up", .content = "..", .mode = LINK_MODE}, {"up/out", "x"}},
            "Symbolic links are not permitted inside product packages."},
        {{{"good", "x"}}, "Repeated product package path was rejected: good"},
        {{{"./good", "x"}}, "Repeated product package path was rejected: ./good"},
        {{{"good/below", "x"}}, "Cannot write product file: "},
        {{{.name = "a", .declared_size = GIB}, {.name = "b", .declared_size = GIB}}, too_large},
        {{{.name = "liar", .content = std::string(4 * MIB, 0), .deflated = true, .declared_size = 10}}, too_large},
        {{{.name = "short", .content = "x", .deflated = true, .declared_size = 10}}, "Cannot read package entry short"},
        {crowd, "The product package contains too many files."},
    };
    for (auto [entries, refusal] : cases) {
        entries.insert(entries.begin(), {"good", "x"});
        EXPECT_THAT(error_of(unpack_bytes(raw_zip(entries))), StartsWith(refusal));
        EXPECT_THAT(must(list_folder(area())), IsEmpty()) << refusal;
    }
}

TEST_F(Archive, AStoppedUnpackingLeavesNothing)
{
    std::stop_source stop;
    stop.request_stop();

    EXPECT_EQ(error_of(unpack_bytes(raw_zip({{"index.html", "<p>"}}), stop.get_token())), "Unpacking was stopped.");
    EXPECT_THAT(must(list_folder(area())), IsEmpty());
}

} // namespace
} // namespace velmora
