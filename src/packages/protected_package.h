#pragma once

#include "packages/examination.h"

#include <stop_token>

namespace velmora {

// How an error begins when the file cannot be used at all.
struct OpeningSteps {
    std::string_view file = "Cannot open protected product package";
    std::string_view archive = "The protected product package is not a valid ZIP archive";
    std::string_view contract = "product.json does not match the protected package contract"; // First generation.
};

// A package of either generation, open and inspected. docs/packages.md describes the bytes.
class ProtectedPackage {
public:
    // A package that fails a check still opens: see inspection() and require_accepted().
    static Result<ProtectedPackage> open(const Path& path, PayloadCheck check, const OpeningSteps& steps = {});
    static Result<ProtectedPackage> open(ZipReader archive, PayloadCheck check, const OpeningSteps& steps = {});

    const ProtectedPackageInspection& inspection() const { return examined_.report; }
    // "Protected package was rejected: <reasons>"
    Result<> require_accepted() const;

    // The first generation does; the current one carries its key, wrapped for one computer.
    bool needs_content_key() const;
    // Accepted, and not addressed to another computer.
    Result<> require_usable_here() const;

    // The two below take the payload of a package that was opened with PayloadCheck::Keep, so only one can be called,
    // once. A content key that is not needed is ignored.

    // In memory. The plaintext lives as long as the package.
    Result<ByteView> decrypt(const std::optional<SecretKey>& content_key);
    // Into an empty folder, with index.html at its top. The caller removes the folder, also after a failure, which a
    // stop is too (see unpack).
    Result<> decrypt_into(
        const Path& folder, const std::optional<SecretKey>& content_key, const std::stop_token& stop = {});

    // The native module, which inspection().native_module_file names when there is one.
    const std::string& native_module_sha256() const { return examined_.native_module_sha256; }
    Result<> read_native_module(const ZipReader::Sink& sink);

private:
    explicit ProtectedPackage(Examination examined);

    Examination examined_;
};

// Errors call the key by `name`: "<name> is not valid hexadecimal: <cause>".
Result<SecretKey> parse_content_key(std::string_view hex, std::string_view name);

} // namespace velmora
