#pragma once

#include "packages/examination.h"

// product.json and the entries that it names: one HTML document under a content key, and perhaps a native module.
namespace velmora {

// An error means that the checks could not go on.
Result<> examine_first_generation(Examination& package);

// In place, of a payload that passed the examination; answers the document.
Result<ByteView> decrypt_qzp1_payload(const SecretKey& content_key, std::span<uint8_t> payload);

} // namespace velmora
