/*
 * Builds a ZIP archive in memory and returns its bytes. An empty buffer source is made first, the
 * archive is written into it, and the bytes are read back from the same source. libzip writes the
 * archive only in zip_close, so reading has to wait for that. The members' content is borrowed,
 * not copied, and must therefore stay unchanged until the close.
 */
#include "archive/zip_writer.h"

#include "archive/zip_error.h"
#include "common/handle.h"

#include <tuple>

namespace velmora {
namespace {

using Source = Handle<zip_source_t, zip_source_free>;

Result<> add(zip_t* archive, const ZipMember& member)
{
    // A regular file that its owner may read and write, shifted to the upper half, where the
    // external attributes keep a Unix mode.
    constexpr uint32_t OWNERS_FILE = 0100600U << 16;
    constexpr uint16_t FIRST_DOS_DATE = 0x0021;

    zip_source_t* content = zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
    const int64_t added = content ? zip_file_add(archive, member.name.c_str(), content, ZIP_FL_ENC_UTF_8) : -1;
    if (added < 0) {
        zip_source_free(content); // Only an entry that was added owns its source.
        return zip_failure(zip_get_error(archive));
    }
    const auto index = static_cast<uint64_t>(added);
    if (zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 0) != 0
        || zip_file_set_dostime(archive, index, 0, FIRST_DOS_DATE, 0) != 0
        || zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, OWNERS_FILE) != 0)
        return zip_failure(zip_get_error(archive));
    return {};
}

Result<> write_archive(zip_source_t* output, std::span<const ZipMember> members)
{
    ZipErrorSlot error;
    // If this fails, output still belongs to the caller alone, whose handle frees it. After
    // success the handle here discards the archive on each early return.
    Handle<zip_t, zip_discard> archive(zip_open_from_source(output, ZIP_TRUNCATE, error.get()));
    if (!archive)
        return error.failure();
    zip_source_keep(output); // The archive gives up one reference when it ends.

    for (const auto& member : members)
        TRY(add(archive.get(), member));
    // A failed close leaves the archive allocated, so the handle must still own it at this point.
    if (zip_close(archive.get()) != 0)
        return zip_failure(zip_get_error(archive.get()));
    std::ignore = archive.release(); // Closing has freed it.
    return {};
}

Result<std::string> content_of(zip_source_t* source)
{
    zip_stat_t facts;
    if (zip_source_stat(source, &facts) != 0 || zip_source_open(source) != 0)
        return zip_failure(zip_source_error(source));
    std::string content(facts.size, '\0');
    // A short read counts as a failure, so the string never goes out with its initial zeros in
    // place of content.
    if (zip_source_read(source, content.data(), content.size()) != std::ssize(content))
        return zip_failure(zip_source_error(source));
    return content;
}

} // namespace

Result<std::string> make_zip(std::span<const ZipMember> members)
{
    ZipErrorSlot error;
    const Source output(zip_source_buffer_create(nullptr, 0, 0, error.get()));
    if (!output)
        return error.failure();
    TRY(write_archive(output.get(), members));
    return content_of(output.get());
}

} // namespace velmora
