#pragma once

#include "records/update.h"

namespace velmora {

// "Stable", "Beta" or "Developer".
Result<std::string> normalize_update_channel(std::string_view channel);

// Takes effect at the next discovery.
Result<PlatformUpdateStatusView> set_platform_update_channel(const PlatformUpdateChannelRequest& request);

} // namespace velmora
