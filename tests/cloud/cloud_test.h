#pragma once

#include "cloud/account.h"
#include "cloud/session.h"
#include "common/build_settings.h"
#include "storage/folders.h"
#include "support/local_cloud.h"

namespace velmora {

inline std::string official(std::string_view path)
{
    return fmt::format("https://{}{}", OFFICIAL_DOMAIN, path);
}

inline json::Value parsed(std::string_view text)
{
    return must(json::parse(text));
}

// Such as "Host User-Agent Accept".
inline std::string header_names(const json::Value& request)
{
    std::string names;
    for (const auto& name : request["headerNames"].elements())
        names.append(names.empty() ? "" : " ").append(name.as_string().value());
    return names;
}

inline Path config_file(std::string_view name)
{
    return must(app_config_dir()) / name;
}

class CloudTest : public CloudSandbox {
protected:
    CloudTest() { restart(); }

    // What a new run of the program starts with.
    static void restart() { set_cloud_auth_state(std::nullopt); }

    Result<CloudApiResponse> sign_in(std::string_view username = "ada", bool remember = true)
    {
        return cloud_authenticate(cloud.url("desktop.login"), username, cloud.password(username), "Desk", remember);
    }

    Result<bool> sign_out() { return cloud_logout(cloud.url("desktop.logout")); }
};

} // namespace velmora
