/*
 * Opens a package, has it examined according to its generation and hands out its contents. Opening
 * runs the shared entry checks, then the checks of one generation, and conclude settles the
 * verdict last. Everything that decrypts asks require_accepted first, so a package with any listed
 * error yields no plaintext. decrypt answers a view into the kept payload; decrypt_into writes it
 * out as a document or unpacks it as a ZIP, then frees that memory.
 */
#include "packages/protected_package.h"

#include "archive/unpack.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "packages/current_generation.h"
#include "packages/first_generation.h"

#include <set>

namespace velmora {
namespace {

constexpr std::string_view ENTRY_POINT = "index.html";

// Must run after all checks, because accepted is simply whether the error list is empty. Repeated
// messages are dropped and the first of each stays: A, B, A becomes A, B.
void conclude(ProtectedPackageInspection& report, std::string_view approval)
{
    std::set<std::string> listed;
    std::erase_if(report.errors, [&](const std::string& error) { return !listed.insert(error).second; });
    report.protected_package = true;
    report.accepted = report.errors.empty();
    report.status = report.accepted ? approval : "Protected package blocked by fail-closed validation.";
}

Error outside_size_limits()
{
    return fail("Decrypted runtime size is outside the allowed security limits.");
}

Result<> write_document(ByteView document, const Path& folder)
{
    if (document.empty() || document.size() > MAX_UNPACKED_BYTES)
        return outside_size_limits();
    if (!is_utf8(text_of(document)))
        return fail("Decrypted runtime is not a UTF-8 document.");
    return write_file(folder / ENTRY_POINT, text_of(document)).context("Cannot write product file");
}

Result<> unpack_runtime(ByteView inner_zip, const Path& folder, const std::stop_token& stop)
{
    auto archive = TRY(ZipReader::open(inner_zip).context("Decrypted QZP v2 payload is not a valid runtime ZIP"));
    if (!archive.contains_file(ENTRY_POINT))
        return fail("Decrypted runtime does not contain an HTML entry point.");
    // Only the error for expanding too far is reworded, so that both generations report an
    // excessive size alike. Others, a stop among them, pass through unchanged.
    if (const auto unpacked = unpack(archive, folder, stop); !unpacked)
        return unpacked.error() == expanded_too_far() ? outside_size_limits() : unpacked.error();
    return {};
}

} // namespace

ProtectedPackage::ProtectedPackage(Examination examined)
    : examined_(std::move(examined))
{
}

Result<ProtectedPackage> ProtectedPackage::open(const Path& path, PayloadCheck check, const OpeningSteps& steps)
{
    if (!is_file(path))
        return fail("The protected product package does not exist.");
    // The opened file is dropped at once. This tells a file that cannot be opened from one that is
    // not a ZIP, which the next line reports in other words.
    TRY(File::open(path).context("{}", steps.file));
    return open(TRY(ZipReader::open(path).context("{}", steps.archive)), check, steps);
}

Result<ProtectedPackage> ProtectedPackage::open(ZipReader archive, PayloadCheck check, const OpeningSteps& steps)
{
    // Between 1 and 64 entries may pass. An archive with 65 is refused outright and gets no
    // report.
    if (archive.entries().empty() || archive.entries().size() > MAX_PACKAGE_ENTRIES)
        return fail("The protected product package contains an invalid number of files.");

    ProtectedPackage package({.archive = std::move(archive), .payload_check = check, .contract_step = steps.contract});
    auto& examined = package.examined_;
    examined.check_entries();
    if (package.needs_content_key()) {
        examined.passed(examine_first_generation(examined));
        conclude(examined.report, "Protected package accepted.");
    } else {
        // An examination that breaks off leaves its error in the report through passed, so
        // conclude refuses the package while open still succeeds.
        examined.passed(examine_current_generation(examined));
        conclude(examined.report, "Protected package verified");
    }
    return package;
}

Result<> ProtectedPackage::require_accepted() const
{
    if (!inspection().accepted)
        return fail("Protected package was rejected: {}", join(inspection().errors, " "));
    return {};
}

bool ProtectedPackage::needs_content_key() const
{
    // The presence of the envelope entry alone decides the generation, and open, decrypt_into and
    // callers all rely on this one answer.
    return !examined_.archive.contains_file(ENVELOPE_ENTRY);
}

Result<> ProtectedPackage::require_usable_here() const
{
    TRY(require_accepted());
    // The content key is discarded; unwrapping it proves that this computer can open the package
    // without touching the payload.
    if (examined_.envelope)
        TRY(unwrap_content_key(*examined_.envelope));
    return {};
}

Result<ByteView> ProtectedPackage::decrypt(const std::optional<SecretKey>& content_key)
{
    TRY(require_accepted());
    // value() throws when no payload is held, as after Skip, Stream or an earlier decrypt_into.
    // That is a caller's mistake, not a package fault.
    const auto payload = examined_.payload.value().bytes();
    if (examined_.envelope)
        return decrypt_qzp_v2_payload(*examined_.envelope, payload);
    if (!content_key)
        return fail("A first-generation package opens only with its content key.");
    return decrypt_qzp1_payload(*content_key, payload);
}

Result<> ProtectedPackage::decrypt_into(
    const Path& folder, const std::optional<SecretKey>& content_key, const std::stop_token& stop)
{
    const auto plaintext = TRY(decrypt(content_key));
    // Runs after the return value has been computed, so the plaintext view stays valid while files
    // are written. It also frees the payload after a stop or a failed write.
    const ScopeExit free_memory([this] { examined_.payload.reset(); });
    if (stop.stop_requested())
        return unpacking_stopped();
    return needs_content_key() ? write_document(plaintext, folder) : unpack_runtime(plaintext, folder, stop);
}

Result<> ProtectedPackage::read_native_module(const ZipReader::Sink& sink)
{
    return examined_.archive.read(TRY(examined_.archive.find_file(inspection().native_module_file)), sink);
}

Result<SecretKey> parse_content_key(std::string_view hex, std::string_view name)
{
    auto bytes = TRY(from_hex(trim(hex)).context("{} is not valid hexadecimal", name));
    // Wipes the decoded bytes on each way out, also when the length is wrong. The right length is
    // 32 bytes, or 64 digits.
    const ScopeExit forget([&] { wipe(bytes); });
    if (bytes.size() != KEY_SIZE)
        return fail("AES-256 content key must contain exactly 32 bytes.");
    return SecretKey::from_bytes(bytes);
}

} // namespace velmora
