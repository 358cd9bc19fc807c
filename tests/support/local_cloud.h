#pragma once

#include "json/json.h"
#include "support/child_process.h"
#include "support/sandbox.h"

#include <mutex>

namespace velmora {

// tools/local-cloud, whose README describes the commands and the faults. Any thread may call.
class LocalCloud {
public:
    enum class Stock { Samples, Empty };

    explicit LocalCloud(Stock stock);

    const json::Object& environment() const { return greeting_["environment"].members(); }
    std::string url(std::string_view task) const;
    // Of "ada" or "ben".
    std::string password(std::string_view username) const;

    // call("waitForStall", "package"). A command that fails ends the test.
    template <typename... Args>
    json::Value call(std::string_view command, const Args&... args)
    {
        json::Array arguments;
        (arguments.emplace_back(args), ...);
        return perform(command, std::move(arguments));
    }

    // fault("package", {{"stall", 4096}})
    void fault(std::string_view route, const json::Object& how) { call("fault", route, how); }

    json::Array requests() { return call("requests").elements(); }
    json::Array requests(std::string_view route) { return call("requests", route).elements(); }

private:
    json::Value perform(std::string_view command, json::Array arguments);

    std::mutex mutex_;
    ChildProcess process_;
    json::Value greeting_;
};

// A sandbox whose HTTPS requests all reach a cloud of its own. Nobody is signed in.
class CloudSandbox : public Sandbox {
protected:
    explicit CloudSandbox(LocalCloud::Stock stock = LocalCloud::Stock::Samples);

    LocalCloud cloud;
};

} // namespace velmora
