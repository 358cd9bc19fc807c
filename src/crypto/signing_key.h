#pragma once

#include "common/bytes.h"

#include <array>

namespace velmora {

inline constexpr size_t ED25519_SIGNATURE_SIZE = 64;

class Ed25519PublicKey {
public:
    static Result<Ed25519PublicKey> from_hex(std::string_view text);

    ByteView bytes() const { return bytes_; }

    // Pure Ed25519 (RFC 8032). False also for a signature of the wrong length.
    [[nodiscard]] bool verifies(ByteView message, ByteView signature) const;

private:
    Ed25519PublicKey() = default;

    std::array<uint8_t, 32> bytes_{};
};

// The one trust anchor: it signs product packages and Platform installers alike.
Result<Ed25519PublicKey> parse_embedded_update_public_key();

} // namespace velmora
