#pragma once

#include "common/bytes.h"
#include "common/handle.h"
#include "common/result.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Files and folders, with failures as values. Each error is the bare cause; the caller names the step.
namespace velmora {

using Path = std::filesystem::path;

// "No such file or directory (os error 2)"
Error os_error(int code = errno);

// A path as replies, records and log lines carry it: always valid UTF-8.
std::string path_text(const Path& path);

// An open, unbuffered file that child processes do not inherit.
class File {
public:
    static Result<File> open(const Path& path);
    static Result<File> create(const Path& path);     // Empties a file that is there.
    static Result<File> create_new(const Path& path); // Fails when anything is there, a link too.

    explicit File(std::FILE* stream);

    // Fills the buffer; fewer bytes mean the end of the file.
    Result<size_t> read(std::span<uint8_t> buffer);
    // Goes to the last `length` bytes, or to the beginning of a shorter file, and answers how far that is into it.
    Result<uint64_t> seek_before_end(uint64_t length);
    // Hands over the rest piece by piece, in constant memory. `step` names a failed read; the sink words its own
    // errors.
    Result<> read_pieces(std::string_view step, const std::function<Result<>(ByteView)>& sink);
    Result<> write(ByteView bytes);
    Result<> write(std::string_view text) { return write(bytes_of(text)); }
    // Some file systems report a failed write only here.
    Result<> close();

    std::FILE* stream() const { return stream_.get(); }

private:
    static Result<File> open(const Path& path, const char* mode);
    static void discard(std::FILE* stream) { std::fclose(stream); }

    Handle<std::FILE, discard> stream_;
};

Result<std::string> read_file(const Path& path);
Result<std::string> read_text_file(const Path& path); // Refuses what is not UTF-8.
// The rest of a file that is open already.
Result<std::string> read_file(File& file);
Result<std::string> read_text_file(File& file);
// In place. State that must survive a crash goes through replace_file.
Result<> write_file(const Path& path, std::string_view content);

// These follow links, and answer false for what they cannot look at.
bool path_exists(const Path& path);
bool is_file(const Path& path);
bool is_folder(const Path& path);

// These look at the name itself, never at what a link leads to.
bool is_link(const Path& path);
bool is_real_file(const Path& path);
bool is_real_folder(const Path& path);
bool is_vacant(const Path& path); // Certainly nothing is there: false for a place that cannot be looked at.

// At any depth, or the folder itself. The path must come from resolve_path; the folder is resolved here.
bool lies_inside(const Path& resolved_path, const Path& folder);

Result<uint64_t> size_of_file(const Path& path);
Result<Path> resolve_path(const Path& path); // Absolute, without links or dots; the path must exist.
// The same as far as the path exists, the rest as it stands; the path itself where it cannot be looked at.
Path resolve_as_far_as_there(const Path& path);
Result<std::vector<Path>> list_folder(const Path& folder); // Sorted.

Result<> make_folders(const Path& folder);
Result<> rename_path(const Path& from, const Path& to);
Result<> copy_over(const Path& from, const Path& to); // With its permissions, as a new file.
Result<> remove_if_present(const Path& file);         // Refuses a folder.
Result<> remove_tree(const Path& path);               // Removes links, never what they lead to.
void remove_if_empty(const Path& folder);             // Leaves a folder that holds anything.

} // namespace velmora
