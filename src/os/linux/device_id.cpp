#include "os/device_id.h"

#include "crypto/key_agreement.h"
#include "crypto/random.h"
#include "os/linux/key_stores.h"

namespace velmora::os {
namespace {

constexpr std::string_view PURPOSE = "device id";
constexpr size_t ID_SIZE = 16;

// The machine id itself is confidential, and so is the stored key: only a keyed hash of either leaves the computer.
Result<SecretKey> stable_hash()
{
    if (auto hash = machine_key(PURPOSE))
        return hash;
    const auto key = TRY(file_key(WhenAbsent::Create));
    return hkdf_sha256(key.bytes(), {}, PURPOSE);
}

} // namespace

std::string local_device_id()
{
    static const auto id = [] {
        const auto hash = stable_hash();
        return hash ? to_hex(hash->bytes().first(ID_SIZE)) : random_hex(ID_SIZE);
    }();
    return id;
}

} // namespace velmora::os
