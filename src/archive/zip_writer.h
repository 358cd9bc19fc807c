#pragma once

#include "common/result.h"

#include <span>
#include <string>

namespace velmora {

struct ZipMember {
    std::string name;
    std::string content;
};

// The bytes of an archive that holds these files, deflated, in this order. There must be at least one.
// Each is dated 1980-01-01 and unpacks readable by its owner alone.
Result<std::string> make_zip(std::span<const ZipMember> members);

} // namespace velmora
