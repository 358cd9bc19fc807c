/*
 * Wipes memory in a way that the optimiser cannot drop, and creates the keys and buffers whose
 * destructors rely on it.
 */
#include "crypto/secret.h"

#include "crypto/sodium.h"

#include <algorithm>
#include <new>

namespace velmora {

void wipe(std::span<uint8_t> bytes)
{
    if (!bytes.empty())
        sodium_memzero(bytes.data(), bytes.size());
}

SecretKey SecretKey::random()
{
    start_sodium();
    SecretKey key;
    randombytes_buf(key.data(), KEY_SIZE);
    return key;
}

Result<SecretKey> SecretKey::from_bytes(ByteView bytes)
{
    if (bytes.size() != KEY_SIZE)
        return fail("a key has {} bytes, not {}", KEY_SIZE, bytes.size());
    SecretKey key;
    std::ranges::copy(bytes, key.data());
    return key;
}

Result<SecretBuffer> SecretBuffer::allocate(uint64_t size)
{
    SecretBuffer buffer;
    // The nothrow form gives null instead of an exception, so a lack of memory can be returned as
    // an error.
    buffer.data_.reset(new (std::nothrow) uint8_t[size]);
    if (!buffer.data_)
        return fail("not enough memory for {} bytes", size);
    // Set only after success, so that a failed buffer has size 0 and its destructor wipes nothing.
    buffer.size_ = size;
    return buffer;
}

} // namespace velmora
