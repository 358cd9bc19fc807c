#pragma once

#include "common/bytes.h"
#include "common/file.h"

#include <array>
#include <memory>

namespace velmora {

class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void update(ByteView bytes);

    // Either one ends the hashing.
    Digest finish();
    std::string finish_hex() { return to_hex(finish()); }

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string sha256_hex(ByteView bytes);

inline std::string sha256_hex(std::string_view text)
{
    return sha256_hex(bytes_of(text));
}

// Streams: a file of any size is hashed in constant memory.
Result<std::string> sha256_file_hex(const Path& path);

} // namespace velmora
