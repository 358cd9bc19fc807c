#pragma once

#include "common/file.h"

#include <functional>
#include <string>
#include <vector>

struct zip;
struct zip_source;

namespace velmora {

struct ZipEntry {
    uint64_t index = 0;
    std::string name;  // As stored: not yet fit to be a path.
    uint64_t size = 0; // As declared. Reading delivers exactly that many bytes, or fails.
    bool is_link = false;

    bool is_folder() const { return name.ends_with('/') || name.ends_with('\\'); }
};

// The refusal of a ZIP bomb.
Error expanded_too_far();

// An open archive, for one thread at a time. It keeps reading the same file whatever happens to the path.
class ZipReader {
public:
    using Sink = std::function<Result<>(ByteView)>;

    static Result<ZipReader> open(const Path& path);
    static Result<ZipReader> open(ByteView bytes); // The bytes must outlive the reader.

    // In stored order, repeated names included.
    const std::vector<ZipEntry>& entries() const { return entries_; }
    // The first file of exactly that name.
    Result<ZipEntry> find_file(std::string_view name) const;
    // Only when that file can also be opened: an encrypted one is as good as missing.
    bool contains_file(std::string_view name) const;

    // Hands the content over piece by piece, in constant memory. An error of the sink comes back as it is.
    Result<> read(const ZipEntry& entry, const Sink& sink);
    // Holds the whole content, so look at the entry's size first.
    Result<std::string> read(const ZipEntry& entry);

private:
    static Result<ZipReader> open(zip_source* source);
    static void discard(zip* archive);

    ZipReader() = default;
    Result<> list_entries();

    Handle<zip, discard> archive_;
    std::vector<ZipEntry> entries_;
    Bytes buffer_;
};

} // namespace velmora
