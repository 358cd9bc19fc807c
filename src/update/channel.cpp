#include "update/channel.h"

#include "common/clock.h"
#include "common/text.h"
#include "storage/folders.h"
#include "storage/logs.h"
#include "update/authority.h"
#include "update/status.h"

namespace velmora {
namespace {

constexpr std::pair<std::string_view, std::string_view> CHANNEL_SPELLINGS[] = {
    {"stable", "Stable"},
    {"beta", "Beta"},
    {"developer", "Developer"},
    {"development", "Developer"},
};

} // namespace

Result<std::string> normalize_update_channel(std::string_view channel)
{
    for (const auto& [spelling, name] : CHANNEL_SPELLINGS) {
        if (equals_ignoring_case(trim(channel), spelling))
            return std::string(name);
    }
    return fail("Platform update channel must be Stable, Beta, or Developer.");
}

Result<PlatformUpdateStatusView> set_platform_update_channel(const PlatformUpdateChannelRequest& request)
{
    auto authority = TRY(load_platform_update_authority());
    authority->channel = TRY(normalize_update_channel(request.channel));
    authority->checked_at = unix_timestamp_label();
    authority->source = "Local Foundation";

    TRY(authority.save().context("Cannot save Platform update channel"));
    best_effort(append_installation_log(
        programdata_root(), fmt::format("M2 Platform update channel changed to {}.", authority->channel)));
    return platform_update_status_view(*authority);
}

} // namespace velmora
