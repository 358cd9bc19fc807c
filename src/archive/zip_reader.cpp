/*
 * Opens a ZIP archive from a file or from memory, lists its entries once, and reads their content
 * through libzip. Both public ways to open make a libzip source and hand it to the private one,
 * which fills the list before anyone gets the reader. Lookups search that list, while reading goes
 * back to libzip by the entry's index, so an entry is only good for the reader it came from. Reads
 * share one buffer: a sink must copy what it wants to keep, and must not start another read on the
 * same reader.
 */
#include "archive/zip_reader.h"

#include "archive/zip_error.h"
#include "common/text.h"

#include <algorithm>

namespace velmora {
namespace {

// The upper half of the external attributes is a Unix file mode.
bool marks_link(uint32_t attributes)
{
    constexpr uint32_t FILE_TYPE = 0170000;
    constexpr uint32_t LINK = 0120000;
    // A link of mode 0120777 leaves 0120000 under the mask and matches; a plain file of mode
    // 0100644 leaves 0100000 and does not.
    return ((attributes >> 16) & FILE_TYPE) == LINK;
}

Error unreadable(const ZipEntry& entry, const Error& cause)
{
    return fail("Cannot read package entry {}: {}", entry.name, cause.text);
}

} // namespace

Error expanded_too_far()
{
    return fail("The product package expanded beyond the permitted size.");
}

Result<ZipReader> ZipReader::open(const Path& path)
{
    ZipErrorSlot error;
    zip_source* source = zip_source_file_create(path.c_str(), 0, -1, error.get());
    return source ? open(source) : error.failure();
}

Result<ZipReader> ZipReader::open(ByteView bytes)
{
    ZipErrorSlot error;
    zip_source* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, error.get());
    return source ? open(source) : error.failure();
}

Result<ZipReader> ZipReader::open(zip_source* source)
{
    ZipErrorSlot error;
    ZipReader reader;
    reader.archive_.reset(zip_open_from_source(source, ZIP_RDONLY, error.get()));
    if (!reader.archive_) {
        zip_source_free(source); // Only an archive that opened owns its source.
        return error.failure();
    }
    TRY(reader.list_entries());
    return reader;
}

void ZipReader::discard(zip* archive)
{
    zip_discard(archive);
}

Result<> ZipReader::list_entries()
{
    // The count is negative only for a null archive, which open has already ruled out, so the cast
    // is lossless.
    const auto count = static_cast<uint64_t>(zip_get_num_entries(archive_.get(), 0));
    for (uint64_t index = 0; index < count; ++index) {
        zip_stat_t facts;
        uint32_t attributes = 0;
        if (zip_stat_index(archive_.get(), index, 0, &facts) != 0
            || zip_file_get_external_attributes(archive_.get(), index, 0, nullptr, &attributes) != 0)
            return zip_failure(zip_get_error(archive_.get()));
        entries_.push_back({index, to_utf8_lossy(facts.name), facts.size, marks_link(attributes)});
    }
    return {};
}

Result<ZipEntry> ZipReader::find_file(std::string_view name) const
{
    const auto entry = std::ranges::find(entries_, name, &ZipEntry::name);
    if (entry == entries_.end() || entry->is_folder())
        return fail("specified file not found in archive");
    return *entry;
}

bool ZipReader::contains_file(std::string_view name) const
{
    const auto entry = find_file(name);
    // The handle is a temporary that closes the file at once. Only whether it opened counts; no
    // content is read.
    return entry && Handle<zip_file_t, zip_fclose>(zip_fopen_index(archive_.get(), entry->index, 0));
}

Result<> ZipReader::read(const ZipEntry& entry, const Sink& sink)
{
    const Handle<zip_file_t, zip_fclose> file(zip_fopen_index(archive_.get(), entry.index, 0));
    if (!file)
        return unreadable(entry, zip_failure(zip_get_error(archive_.get())));

    buffer_.resize(256 * KIB);
    uint64_t remaining = entry.size;
    // Zero marks the end and a negative count an error. The loop does not stop when remaining
    // reaches 0, so content beyond the declared size is still met and refused.
    while (const int64_t count = zip_fread(file.get(), buffer_.data(), buffer_.size())) {
        if (count < 0)
            return unreadable(entry, zip_failure(zip_file_get_error(file.get())));
        const ByteView piece(buffer_.data(), static_cast<size_t>(count));
        // libzip would inflate all there is before it compares the sizes.
        if (piece.size() > remaining)
            return expanded_too_far();
        // The check above keeps this from wrapping. With 300 KiB declared, a first piece of 256
        // KiB leaves 44 KiB, and a next piece of 45 KiB would already have been refused.
        remaining -= piece.size();
        TRY(sink(piece));
    }
    if (remaining != 0)
        return unreadable(entry, fail("invalid Zip archive: the entry ends early"));
    return {};
}

Result<std::string> ZipReader::read(const ZipEntry& entry)
{
    std::string content;
    TRY(read(entry, [&](ByteView piece) -> Result<> {
        content += text_of(piece);
        return {};
    }));
    return content;
}

} // namespace velmora
