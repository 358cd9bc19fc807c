#pragma once

#include "records/update.h"

namespace velmora {

PlatformUpdateStatusView platform_update_status_view(const PlatformUpdateAuthorityManifest& record);

Result<PlatformUpdateStatusView> get_platform_update_authority_status();

// Judges the latest known version again, without the network. A staged installer has to be downloaded anew afterwards.
Result<PlatformUpdateStatusView> refresh_platform_update_authority();

} // namespace velmora
