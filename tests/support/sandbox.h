#pragma once

#include "common/file.h"
#include "support/results.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace velmora {

// A fresh home folder for each test: the workspace, the per-user folders and the Desktop all lie inside it.
class Sandbox : public testing::Test {
protected:
    Sandbox();
    ~Sandbox() override;

    const Path& home() const { return home_; }

    // Until the end of the test. No value unsets the variable.
    void set_environment(const std::string& name, const std::optional<std::string>& value);

    // Puts a shell script of that name first on PATH.
    void provide_program(const std::string& name, std::string_view script);

    // Does the work in a fork in which the folder is a disk of that many bytes, mounted with those flags (see
    // mount_small_disk). Skips the test where the system allows no mount namespace.
    void on_small_disk(const Path& folder, uint64_t bytes, const std::function<void()>& work, unsigned long flags = 0);

private:
    Path home_;
    std::map<std::string, std::optional<std::string>> earlier_environment_;
};

// Writes a file together with the folders above it.
void put_file(const Path& path, std::string_view content);

// The permission bits, such as 0600.
unsigned mode_of(const Path& path);

// While it lives, no file of this process may grow beyond that many bytes: a write there fails with "File too large".
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit();

private:
    uint64_t earlier_ = 0;
};

// Makes the folder a filesystem of that many bytes, seen by this process alone: a disk that fills up. `flags` are those
// of mount(2), such as MS_NOEXEC or MS_RDONLY. The process cannot leave the namespace again, so call it in a fork
// (ForkedWork). False where the system allows no namespace.
bool mount_small_disk(const Path& folder, uint64_t bytes, unsigned long flags = 0);

// Waits until the condition holds; false when it has not within a minute.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

} // namespace velmora
