#pragma once

#include "common/bytes.h"

// Secrets at rest: sealed here, they open nowhere else, and any change to the sealed bytes is noticed.
namespace velmora::os {

enum class ProtectionScope {
    User,    // Opens for this user only.
    Machine, // Opens for whoever can read the bytes on this computer: keep them in an owner-only file.
};

Result<Bytes> protect_data(ProtectionScope scope, ByteView plain);
Result<Bytes> unprotect_data(ProtectionScope scope, ByteView sealed);

} // namespace velmora::os
