#include "os/linux/key_stores.h"

#include "common/build_settings.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "crypto/key_agreement.h"
#include "crypto/random.h"
#include "os/files.h"
#include "os/folders.h"

#include <unistd.h>

namespace velmora::os {
namespace {

// The key appears under its name whole or not at all, and never in place of one that has already sealed something.
Result<> create_key_file(const Path& path)
{
    TRY(make_folders(path.parent_path()));
    const auto draft = Path(path) += "." + random_hex(8);
    auto file = TRY(create_new_file(draft, Access::OwnerOnly));
    const ScopeExit remove_draft([&] { best_effort(remove_if_present(draft)); });
    TRY(file.write(SecretKey::random().bytes()));
    TRY(sync_file(file));
    if (link(draft.c_str(), path.c_str()) != 0 && errno != EEXIST)
        return os_error();
    return sync_folder(path.parent_path());
}

} // namespace

Result<SecretKey> file_key(WhenAbsent when_absent)
{
    const auto missing = when_absent == WhenAbsent::Create ? Missing::Make : Missing::Leave;
    const auto path = TRY(data_folder(missing)) / APP_IDENTIFIER / "data-protection.key";
    if (when_absent == WhenAbsent::Create && !path_exists(path))
        TRY(create_key_file(path));
    SecretKey key;
    auto file = TRY(File::open(path));
    if (TRY(file.read({key.data(), KEY_SIZE})) != KEY_SIZE)
        return fail("{} is damaged", path_text(path));
    return key;
}

Result<SecretKey> machine_key(std::string_view purpose)
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const auto id = read_file(path);
        if (id && is_hex(trim(*id), 32))
            return hkdf_sha256(bytes_of(trim(*id)), bytes_of(APP_IDENTIFIER), purpose);
    }
    return fail("this computer has no machine id");
}

} // namespace velmora::os
