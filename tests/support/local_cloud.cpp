/*
 * Starts the local cloud's script as a child process and talks to it in lines of JSON, one command
 * and one answer at a time. The first line it prints is a greeting with its URLs, accounts and
 * environment variables, which is kept for later lookups. CloudSandbox applies those variables to
 * the test's process.
 */
#include "support/local_cloud.h"

namespace velmora {
namespace {

os::CommandLine command_line(LocalCloud::Stock stock)
{
    os::CommandLine command{NODE_PROGRAM, LOCAL_CLOUD_SCRIPT, BUILD_FOLDER};
    if (stock == LocalCloud::Stock::Empty)
        command.emplace_back("--empty");
    return command;
}

} // namespace

// The process member is declared before the greeting, so the child runs before its first line is
// read. The constructor returns only once that line has arrived.
LocalCloud::LocalCloud(Stock stock)
    : process_(command_line(stock))
    , greeting_(must(json::parse(process_.read_line())))
{
}

std::string LocalCloud::url(std::string_view task) const
{
    return std::string(greeting_["urls"][task].as_string().value());
}

std::string LocalCloud::password(std::string_view username) const
{
    for (const auto& account : greeting_["accounts"].elements()) {
        if (account["username"] == username)
            return std::string(account["password"].as_string().value());
    }
    throw std::runtime_error(fmt::format("The local cloud has no account {}.", username));
}

json::Value LocalCloud::perform(std::string_view command, json::Array arguments)
{
    // Covers both the write and the read, since answers carry nothing here that would match them
    // to a command. A slow command therefore holds up those of other threads.
    const std::scoped_lock lock(mutex_);
    process_.write(json::compact(json::Object{{"command", command}, {"args", std::move(arguments)}}) + "\n");
    const auto answer = must(json::parse(process_.read_line()));
    if (answer["ok"].as_bool() != true)
        throw std::runtime_error(fmt::format("{}: {}", command, json::compact(answer["error"])));
    return answer["result"];
}

CloudSandbox::CloudSandbox(LocalCloud::Stock stock)
    : cloud(stock)
{
    // Inherited values could let requests bypass a proxy. They are cleared first, so that a value
    // from the cloud's own environment would stay.
    for (const char* name : {"no_proxy", "NO_PROXY"})
        set_environment(name, std::nullopt);
    for (const auto& [name, value] : cloud.environment())
        set_environment(name, std::string(value.as_string().value()));
}

} // namespace velmora
