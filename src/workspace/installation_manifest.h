#pragma once

#include "common/result.h"
#include "records/installation.h"

namespace velmora {

// The one owner of installation.json: creates it, notes a change of version, and writes it back. A file that is
// damaged is refused and left as it is, for it holds the identities of this installation. Any thread may call.
Result<CommercialInstallationManifest> get_commercial_installation_manifest();

// The same, and adds an event such as "Repair" to its history.
Result<CommercialInstallationManifest> record_installation_event(std::string_view event);

// "unavailable" when the program cannot read itself.
std::string current_executable_sha256();

} // namespace velmora
