#include "common/file.h"

#include "common/text.h"

#include <algorithm>
#include <system_error>

namespace velmora {
namespace {

namespace fs = std::filesystem;

Result<> outcome(const std::error_code& code)
{
    if (code)
        return os_error(code.value());
    return {};
}

fs::file_type type_of(const Path& path)
{
    std::error_code ignored;
    return fs::status(path, ignored).type();
}

fs::file_type own_type_of(const Path& path)
{
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type();
}

} // namespace

Error os_error(int code)
{
    return fail("{} (os error {})", std::generic_category().message(code), code);
}

std::string path_text(const Path& path)
{
    return to_utf8_lossy(path.string());
}

File::File(std::FILE* stream)
    : stream_(stream)
{
    std::setvbuf(stream, nullptr, _IONBF, 0);
}

Result<File> File::open(const Path& path, const char* mode)
{
    // The C library would stop at the NUL and open another file than the one named.
    if (path.native().contains('\0'))
        return os_error(EINVAL);
    std::FILE* stream = std::fopen(path.c_str(), mode);
    if (!stream)
        return os_error();
    return File(stream);
}

Result<File> File::open(const Path& path)
{
    return open(path, "rbe");
}

Result<File> File::create(const Path& path)
{
    return open(path, "wbe");
}

Result<File> File::create_new(const Path& path)
{
    return open(path, "wbxe");
}

Result<size_t> File::read(std::span<uint8_t> buffer)
{
    const size_t count = std::fread(buffer.data(), 1, buffer.size(), stream());
    if (count < buffer.size() && std::ferror(stream()))
        return os_error();
    return count;
}

Result<uint64_t> File::seek_before_end(uint64_t length)
{
    if (fseeko(stream(), 0, SEEK_END) != 0)
        return os_error();
    const auto size = static_cast<uint64_t>(ftello(stream()));
    const auto offset = size - std::min(size, length);
    if (fseeko(stream(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return os_error();
    return offset;
}

Result<> File::read_pieces(std::string_view step, const std::function<Result<>(ByteView)>& sink)
{
    Bytes buffer(64 * KIB);
    while (const size_t count = TRY(read(buffer).context("{}", step)))
        TRY(sink({buffer.data(), count}));
    return {};
}

Result<> File::write(ByteView bytes)
{
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream()) != bytes.size())
        return os_error();
    return {};
}

Result<> File::close()
{
    if (std::fclose(stream_.release()) != 0)
        return os_error();
    return {};
}

Result<std::string> read_file(const Path& path)
{
    auto file = TRY(File::open(path));
    return read_file(file);
}

Result<std::string> read_text_file(const Path& path)
{
    auto file = TRY(File::open(path));
    return read_text_file(file);
}

Result<std::string> read_file(File& file)
{
    std::string content;
    Bytes buffer(64 * KIB);
    while (const size_t count = TRY(file.read(buffer)))
        content += text_of({buffer.data(), count});
    return content;
}

Result<std::string> read_text_file(File& file)
{
    auto content = TRY(read_file(file));
    if (!is_utf8(content))
        return fail("stream did not contain valid UTF-8");
    return content;
}

Result<> write_file(const Path& path, std::string_view content)
{
    auto file = TRY(File::create(path));
    TRY(file.write(content));
    return file.close();
}

bool path_exists(const Path& path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}

bool is_file(const Path& path)
{
    return type_of(path) == fs::file_type::regular;
}

bool is_folder(const Path& path)
{
    return type_of(path) == fs::file_type::directory;
}

bool is_link(const Path& path)
{
    return own_type_of(path) == fs::file_type::symlink;
}

bool is_real_file(const Path& path)
{
    return own_type_of(path) == fs::file_type::regular;
}

bool is_real_folder(const Path& path)
{
    return own_type_of(path) == fs::file_type::directory;
}

bool is_vacant(const Path& path)
{
    return own_type_of(path) == fs::file_type::not_found;
}

bool lies_inside(const Path& resolved_path, const Path& folder)
{
    const auto resolved_folder = resolve_path(folder);
    return resolved_folder && std::ranges::mismatch(*resolved_folder, resolved_path).in1 == resolved_folder->end();
}

Result<uint64_t> size_of_file(const Path& path)
{
    std::error_code code;
    const uint64_t size = fs::file_size(path, code);
    TRY(outcome(code));
    return size;
}

Result<Path> resolve_path(const Path& path)
{
    std::error_code code;
    auto resolved = fs::canonical(path, code);
    TRY(outcome(code));
    return resolved;
}

Path resolve_as_far_as_there(const Path& path)
{
    std::error_code code;
    auto resolved = fs::weakly_canonical(path, code);
    return code ? path : resolved;
}

Result<std::vector<Path>> list_folder(const Path& folder)
{
    std::vector<Path> paths;
    std::error_code code;
    for (fs::directory_iterator entry(folder, code), end; !code && entry != end; entry.increment(code))
        paths.push_back(entry->path());
    TRY(outcome(code));
    std::ranges::sort(paths);
    return paths;
}

Result<> make_folders(const Path& folder)
{
    std::error_code code;
    fs::create_directories(folder, code);
    return outcome(code);
}

Result<> rename_path(const Path& from, const Path& to)
{
    std::error_code code;
    fs::rename(from, to, code);
    return outcome(code);
}

Result<> copy_over(const Path& from, const Path& to)
{
    TRY(remove_if_present(to));
    std::error_code code;
    fs::copy_file(from, to, code);
    return outcome(code);
}

Result<> remove_if_present(const Path& file)
{
    if (is_real_folder(file))
        return os_error(EISDIR);
    std::error_code code;
    fs::remove(file, code);
    return outcome(code);
}

Result<> remove_tree(const Path& path)
{
    std::error_code code;
    fs::remove_all(path, code);
    return outcome(code);
}

void remove_if_empty(const Path& folder)
{
    std::error_code not_empty;
    fs::remove(folder, not_empty);
}

} // namespace velmora
