#pragma once

#include "crypto/secret.h"

// Where the keys of the data protection and of the device id come from.
namespace velmora::os {

enum class WhenAbsent { Fail, Create };

// A random key in the user's Secret Service. Never prompts: a keyring that is locked, or slow to answer, is an error.
Result<SecretKey> keyring_key(WhenAbsent when_absent);

// A random key in an owner-only file of the user's data folder.
Result<SecretKey> file_key(WhenAbsent when_absent);

// A key of this application for one purpose, derived from the machine id. Containers often have no such id.
Result<SecretKey> machine_key(std::string_view purpose);

} // namespace velmora::os
