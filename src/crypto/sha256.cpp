/*
 * Computes SHA-256 with OpenSSL, in steps or in one call for bytes and files. The one-call
 * functions use the same class: construct, update, then finish once. A failure of the hashing
 * itself throws, while a file that cannot be opened or read gives an error result.
 */
#include "crypto/sha256.h"

#include "common/handle.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace velmora {
namespace {

// Hashing has no bad input: it fails only without memory or with a broken OpenSSL, and no digest may come of that.
void require(bool succeeded)
{
    if (!succeeded)
        throw std::runtime_error("SHA-256 is unavailable.");
}

} // namespace

struct Sha256::State {
    Handle<EVP_MD_CTX, EVP_MD_CTX_free> context{EVP_MD_CTX_new()};
};

Sha256::Sha256()
    : state_(std::make_unique<State>())
{
    require(state_->context && EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) == 1);
}

// Defaulted here because unique_ptr can delete State only where it is complete. A moved-from
// object has no state and may only be assigned to or destroyed.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(ByteView bytes)
{
    require(EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) == 1);
}

Sha256::Digest Sha256::finish()
{
    Digest digest{};
    require(EVP_DigestFinal_ex(state_->context.get(), digest.data(), nullptr) == 1);
    return digest;
}

std::string sha256_hex(ByteView bytes)
{
    Sha256 hash;
    hash.update(bytes);
    return hash.finish_hex();
}

Result<std::string> sha256_file_hex(const Path& path)
{
    auto file = TRY(File::open(path).context("Cannot open file for SHA-256 verification"));
    Sha256 hash;
    // TRY leaves the function on a read error, so no digest of a partly read file is returned.
    TRY(file.read_pieces("Cannot read file during SHA-256 verification", [&](ByteView piece) {
        hash.update(piece);
        return Result<>();
    }));
    return hash.finish_hex();
}

} // namespace velmora
