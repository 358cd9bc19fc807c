#include "host/command.h"

namespace velmora::host {

ArgumentReader::ArgumentReader(const Call& call, std::span<const std::string_view> keys)
    : call_(call)
    , keys_(keys)
    , arguments_(keys.empty() ? json::Value() : json::parse(call.arguments_json))
{
}

Result<> ArgumentReader::read_next(json::ReadFunction read, void* target, bool optional)
{
    const auto key = keys_.front();
    keys_ = keys_.subspan(1);
    return read_key(key, read, target, optional).context("invalid args `{}` for command `{}`", key, call_.command);
}

Result<> ArgumentReader::read_key(std::string_view key, json::ReadFunction read, void* target, bool optional) const
{
    if (call_.arguments_json.empty())
        return fail("command {} expected a value for key {} but the IPC call used a bytes payload", call_.command, key);
    if (!arguments_)
        return arguments_.error();
    if (const auto* value = arguments_->find(key))
        return json::read_from_value(*value, read, target);
    if (optional)
        return {};
    return fail("command {} missing required key {}", call_.command, key);
}

} // namespace velmora::host
