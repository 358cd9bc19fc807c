#pragma once

#include "common/bytes.h"

#include <array>
#include <memory>
#include <utility>

// Memory that is wiped when it is given up.
namespace velmora {

void wipe(std::span<uint8_t> bytes);

inline constexpr size_t KEY_SIZE = 32;

// A cipher key, an X25519 private key or a shared secret.
class SecretKey {
public:
    static SecretKey random();
    static Result<SecretKey> from_bytes(ByteView bytes);

    SecretKey() = default;
    SecretKey(const SecretKey&) = default;
    SecretKey& operator=(const SecretKey&) = default;
    ~SecretKey() { wipe(bytes_); }

    ByteView bytes() const { return bytes_; }
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }

private:
    std::array<uint8_t, KEY_SIZE> bytes_{};
};

// Room for a plaintext. It never grows, so no stale copy is left behind.
class SecretBuffer {
public:
    // The size may come from outside, so a lack of memory is an error. The content starts undefined.
    static Result<SecretBuffer> allocate(uint64_t size);

    SecretBuffer(SecretBuffer&& other) noexcept
        : data_(std::move(other.data_))
        , size_(std::exchange(other.size_, 0))
    {
    }

    ~SecretBuffer() { wipe(bytes()); }

    std::span<uint8_t> bytes() const { return {data_.get(), size_}; }

private:
    SecretBuffer() = default;

    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

} // namespace velmora
