/*
 * Carries out the checks that package generations share and gathers their faults in one report.
 * check_entries looks at names and sizes in the archive listing; find_entry applies a size limit
 * before anything is read, and read_document and hash_entry build on it. check_payload hashes the
 * payload in one streamed pass and can keep the same bytes for decryption. Failed checks go
 * through passed or require into report.errors, which later checks also consult.
 */
#include "packages/examination.h"

#include "archive/unpack.h"
#include "common/product_id.h"
#include "common/text.h"
#include "crypto/sha256.h"
#include "crypto/signing_key.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr auto RUNTIME_EXTENSIONS = std::to_array<std::string_view>({".html", ".htm", ".js", ".css"});

Error oversized(std::string_view name)
{
    return fail("Package entry is larger than permitted: {}", name);
}

} // namespace

bool Examination::require(bool condition, std::string fault)
{
    if (!condition)
        report.errors.push_back(std::move(fault));
    return condition;
}

void Examination::check_entries()
{
    report.files_checked = archive.entries().size();
    // An assignment, not an append: faults listed before this call would be lost, so check_entries
    // has to come first.
    report.errors = entry_faults(archive);
    for (const auto& entry : archive.entries()) {
        // Lower case and trimming let "UI/App.JS" match ".js"; the error still shows the name as
        // the archive spells it.
        const auto name = ascii_lower(trim(entry.name));
        if (std::ranges::any_of(RUNTIME_EXTENSIONS, [&](auto extension) { return name.ends_with(extension); })) {
            report.plaintext_runtime_found = true;
            report.errors.push_back("Plaintext runtime file found outside the protected payload: " + entry.name);
        }
        if (name.ends_with(".json") && entry.size > MAX_DOCUMENT_SIZE)
            report.errors.push_back(oversized(entry.name).text);
    }
}

void Examination::check_identity()
{
    const auto& id = report.product_id;
    // The slug must already be in normal form: an ID that normalization would change is refused,
    // not silently corrected.
    require(!id.empty() && normalize_product_key(id) == id, "The Product ID must be a lower-case product slug.");
    require(!is_blank(report.product_name), "The product name is missing.");
    require(!is_blank(report.version), "The product version is missing.");
    require(!normalize_product_key(report.release).empty(), "The release must contain a letter or a digit.");
    require(!is_blank(report.channel), "The release channel is missing.");
}

void Examination::check_payload(std::string_view expected_sha256, std::string_view magic, uint64_t minimum_size)
{
    const auto entry = find_entry(report.payload_file, MAX_PAYLOAD_SIZE);
    // With Skip the entry must still exist and respect the size limit, but both verified flags
    // below stay untouched.
    if (!passed(entry) || payload_check == PayloadCheck::Skip)
        return;

    // A package that is already refused does not get to claim memory.
    if (payload_check == PayloadCheck::Keep && report.errors.empty()) {
        auto room = SecretBuffer::allocate(entry->size).context("Cannot load the protected payload");
        if (!passed(room))
            return;
        payload.emplace(std::move(*room));
    }

    std::string head;
    // Stays empty unless the payload is kept. Otherwise it shrinks from the front, so each piece
    // lands right behind the last one.
    auto unfilled = payload ? payload->bytes() : std::span<uint8_t>();
    const auto take = [&](ByteView piece) -> Result<> {
        // Collects only the leading bytes, however the pieces are cut. For the magic "QZP1",
        // pieces "QZ" and "P1..." add two characters each, and later pieces add none.
        head += text_of(piece).substr(0, magic.size() - head.size());
        if (payload) {
            std::ranges::copy(piece, unfilled.begin());
            unfilled = unfilled.subspan(piece.size());
        }
        return {};
    };
    const auto digest = hash_entry(*entry, take).context("Protected payload integrity check failed");
    if (!passed(digest))
        return;

    // The two requirements are separate statements, so that a payload with a wrong start and a
    // wrong digest lists both faults.
    report.encrypted_payload_verified =
        require(head == magic && entry->size >= minimum_size, "The protected payload is not an encrypted container.");
    report.payload_hash_verified =
        require(equals_ignoring_case(*digest, expected_sha256), "Protected payload SHA-256 mismatch.");
}

bool Examination::check_signature(std::string_view subject, std::string_view message, std::string_view signature_hex)
{
    const auto key = parse_embedded_update_public_key();
    // Text that is not hexadecimal becomes an empty signature and goes to the same verification,
    // without an error of its own.
    const auto signature = from_hex(trim(signature_hex)).value_or(Bytes());
    // The order protects the dereference: when the key does not parse, passed lists that error and
    // `&&` stops before key is used.
    return passed(key)
        && require(
            key->verifies(bytes_of(message), signature), fmt::format("{} signature verification failed.", subject));
}

Result<ZipEntry> Examination::find_entry(std::string_view name, uint64_t size_limit) const
{
    auto entry = TRY(archive.find_file(name).context("Cannot inspect protected package entry {}", name));
    if (entry.size > size_limit)
        return oversized(name);
    return entry;
}

Result<std::string> Examination::read_document(std::string_view name)
{
    return archive.read(TRY(find_entry(name, MAX_DOCUMENT_SIZE)));
}

Result<std::string> Examination::hash_entry(const ZipEntry& entry, const ZipReader::Sink& sink)
{
    Sha256 digest;
    TRY(archive.read(entry, [&](ByteView piece) {
        digest.update(piece);
        return sink ? sink(piece) : Result<>();
    }));
    return digest.finish_hex();
}

} // namespace velmora
