#pragma once

#include "common/bytes.h"

namespace velmora {

// Whether the catalogue's two texts are worth a download. It judges their form only.
bool update_signature_metadata_valid(std::string_view signature, std::string_view signing_key_id);

// Pure Ed25519 over the whole installer, by the key that is built into this program. The signature is hexadecimal,
// Base64 or URL-safe Base64.
Result<> verify_platform_update_signature(
    ByteView message, std::string_view signature, std::string_view signing_key_id);

} // namespace velmora
