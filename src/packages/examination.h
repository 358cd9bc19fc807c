#pragma once

#include "archive/zip_reader.h"
#include "packages/envelope.h"

#include <optional>

namespace velmora {

enum class PayloadCheck {
    Skip,   // Learns quickly what the signed contract says. Proves nothing about the payload.
    Stream, // In constant memory.
    Keep,   // Holds the very bytes that were checked, for decryption.
};

// One pass over a package. A failed check is listed and the pass goes on, so that the report names every fault.
struct Examination {
    ZipReader archive;
    PayloadCheck payload_check = PayloadCheck::Stream;
    std::string_view contract_step; // Names a product.json that does not read.

    ProtectedPackageInspection report;
    std::optional<Envelope> envelope; // Of the current generation.
    std::string native_module_sha256; // Of the first.
    std::optional<SecretBuffer> payload;

    // Whether the step succeeded. Lists its error otherwise.
    template <typename T>
    bool passed(const Result<T>& step)
    {
        if (!step)
            report.errors.push_back(step.error().text);
        return step.has_value();
    }

    bool require(bool condition, std::string fault);

    // What both generations have in common.
    void check_entries();
    void check_identity();
    void check_payload(std::string_view expected_sha256, std::string_view magic, uint64_t minimum_size);
    bool check_signature(std::string_view subject, std::string_view message, std::string_view signature_hex);

    Result<ZipEntry> find_entry(std::string_view name, uint64_t size_limit) const;
    Result<std::string> read_document(std::string_view name);
    // Shows each piece to the sink, if there is one, on its way into the digest.
    Result<std::string> hash_entry(const ZipEntry& entry, const ZipReader::Sink& sink = {});
};

inline constexpr size_t MAX_PACKAGE_ENTRIES = 64;
inline constexpr uint64_t MAX_DOCUMENT_SIZE = MIB; // Of a JSON or signature entry.
// Room for the largest product that may be unpacked, with the overhead of its archive. Also of a native module.
inline constexpr uint64_t MAX_PAYLOAD_SIZE = 2 * GIB + 64 * MIB;
// The largest package that inspection accepts: a payload and a native module at their limit, and a document's room
// for every entry besides.
inline constexpr uint64_t MAX_PACKAGE_SIZE = 2 * MAX_PAYLOAD_SIZE + MAX_PACKAGE_ENTRIES * MAX_DOCUMENT_SIZE;

} // namespace velmora
