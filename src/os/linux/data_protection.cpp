#include "os/data_protection.h"

#include "crypto/cipher.h"
#include "crypto/random.h"
#include "os/linux/key_stores.h"

#include <algorithm>
#include <mutex>

// A sealed blob is "VDP1", one letter that names the key store, the nonce, the ciphertext and the tag. The first five
// bytes are authenticated with it.
namespace velmora::os {
namespace {

constexpr std::string_view MAGIC = "VDP1";
constexpr size_t HEADER_SIZE = MAGIC.size() + 1;

struct KeyStore {
    ProtectionScope scope;
    char letter;
    Result<SecretKey> (*key)(WhenAbsent);
};

// Within a scope, the better store comes first.
constexpr auto KEY_STORES = std::to_array<KeyStore>({
    {ProtectionScope::User, 'K', keyring_key},
    {ProtectionScope::User, 'F', file_key},
    {ProtectionScope::Machine, 'M', [](WhenAbsent) { return machine_key("data protection"); }},
    {ProtectionScope::Machine, 'S', file_key},
});

std::string header_of(const KeyStore& store)
{
    return std::string(MAGIC) + store.letter;
}

Bytes seal(const KeyStore& store, const SecretKey& key, ByteView plain)
{
    std::array<uint8_t, XCHACHA_NONCE_SIZE> nonce{};
    fill_random(nonce);
    const auto header = header_of(store);
    Bytes blob(header.begin(), header.end());
    const auto sealed = xchacha20_poly1305_seal(key, nonce, plain, blob);
    blob.insert(blob.end(), nonce.begin(), nonce.end());
    blob.insert(blob.end(), sealed.begin(), sealed.end());
    return blob;
}

} // namespace

Result<Bytes> protect_data(ProtectionScope scope, ByteView plain)
{
    // Two first calls at once must not make two keys.
    static std::mutex mutex;
    const std::scoped_lock lock(mutex);

    Error failure;
    for (const auto& store : KEY_STORES) {
        if (store.scope != scope)
            continue;
        const auto key = store.key(WhenAbsent::Create);
        if (key)
            return seal(store, *key, plain);
        failure = key.error();
    }
    return failure;
}

Result<Bytes> unprotect_data(ProtectionScope scope, ByteView sealed)
{
    const auto store = std::ranges::find_if(KEY_STORES, [&](const KeyStore& candidate) {
        return candidate.scope == scope && text_of(sealed).starts_with(header_of(candidate));
    });
    if (store == KEY_STORES.end() || sealed.size() < HEADER_SIZE + XCHACHA_NONCE_SIZE)
        return fail("the data is not sealed in this scope");

    const auto key = TRY(store->key(WhenAbsent::Fail));
    const auto nonce = sealed.subspan<HEADER_SIZE, XCHACHA_NONCE_SIZE>();
    Bytes data(sealed.begin() + HEADER_SIZE + XCHACHA_NONCE_SIZE, sealed.end());
    data.resize(TRY(xchacha20_poly1305_open(key, nonce, data, sealed.first(HEADER_SIZE))).size());
    return data;
}

} // namespace velmora::os
