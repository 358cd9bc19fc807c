#pragma once

#include "common/bytes.h"

// RFC 4648, strictly: no white space, and no stray bits in the last symbol.
namespace velmora {

Result<Bytes> from_base64(std::string_view text);     // "+" and "/", padded.
Result<Bytes> from_base64_url(std::string_view text); // "-" and "_", never padded.

} // namespace velmora
