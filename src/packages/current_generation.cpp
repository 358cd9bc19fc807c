#include "packages/current_generation.h"

#include "common/text.h"
#include "crypto/sha256.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr std::string_view SIGNATURE_ENTRY = "signature.json";

uint32_t version_number(const json::Value& preferred, const json::Value& alias, uint32_t fallback)
{
    const uint64_t number = preferred.as_u64().value_or(alias.as_u64().value_or(fallback));
    return static_cast<uint32_t>(std::min<uint64_t>(number, UINT32_MAX));
}

void describe(ProtectedPackageInspection& report, const json::Value& signed_values)
{
    const auto text = [&](std::initializer_list<std::string_view> keys) {
        return json::first_nonempty_json_string(signed_values, keys);
    };
    report.package_schema_version = version_number(signed_values["schemaVersion"], signed_values["schema_version"], 2);
    report.runtime_api_version =
        version_number(signed_values["runtimeApiVersion"], signed_values["runtime_api_version"], 1);
    report.product_id = text({"productId", "product_id"});
    report.product_name = text({"productName", "product_name", "name"});
    report.version = text({"version"});
    report.release = text({"release"});
    report.channel = text({"channel"});
    if (report.channel.empty())
        report.channel = "stable";
}

void check_signed_values(Examination& package, std::string_view envelope_text, std::string_view signature)
{
    const auto& report = package.report;
    const std::array lines{std::string("QZP2"), sha256_hex(envelope_text),
        std::to_string(report.package_schema_version), std::to_string(report.runtime_api_version), report.product_id,
        report.product_name, report.version, report.release, report.channel};

    // With a line feed inside a value, one signature would fit several packages.
    const auto values = join(lines, "");
    package.require(without_control_characters(values) == values, "A signed value contains a control character.");
    package.report.package_signature_verified = package.check_signature("Package", join(lines, "\n"), signature);
}

void check_envelope(Examination& package, const QzpV2Envelope& record)
{
    const auto& report = package.report;
    package.require(
        record.product_id == report.product_id && record.version == report.version && record.release == report.release,
        "Product identity mismatch between envelope.json and signature.json.");
    if (const auto envelope = decode_envelope(record).context("envelope.json is invalid"); package.passed(envelope))
        package.envelope = *envelope;
}

} // namespace

Result<> examine_current_generation(Examination& package)
{
    auto& report = package.report;
    report.payload_file = "payload.bin";
    report.package_signature_file = SIGNATURE_ENTRY;
    report.module_signature_verified = report.native_module_hash_verified = true; // It never has a module.

    const auto signature_text = TRY(package.read_document(SIGNATURE_ENTRY));
    const auto signed_values = TRY(json::parse(signature_text).context("signature.json is invalid"));
    describe(report, signed_values);
    package.check_identity();

    const auto envelope_text = TRY(package.read_document(ENVELOPE_ENTRY));
    check_signed_values(package, envelope_text, signed_values["signature"].as_string().value_or(""));
    const auto record = TRY(json::parse<QzpV2Envelope>(envelope_text).context("envelope.json is invalid"));
    check_envelope(package, record);
    package.check_payload(record.ciphertext_sha256, /*magic=*/"", TAG_SIZE);
    return {};
}

} // namespace velmora
