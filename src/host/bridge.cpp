#include "host/bridge.h"

#include "common/text.h"
#include "crypto/random.h"
#include "embedded/bridge.js.h"
#include "host/origins.h"

#include <algorithm>
#include <thread>

namespace velmora::host {
namespace {

constexpr std::string_view HOST_OPERATION_PREFIX = "plugin:";

Error not_allowed(const Call& call)
{
    return fail("Command {} not allowed by ACL", call.command);
}

template <typename T>
Result<T> only_argument(const Call& call, std::string_view key)
{
    T value{};
    TRY(ArgumentReader(call, {&key, 1}).read_next(value));
    return value;
}

// An operation that runs out of memory fails; it does not take the windows and the other operations with it.
Result<std::string> serve(const Command& command, const Call& call)
{
    try {
        return command.serve(call);
    } catch (const std::exception& exception) {
        return fail("Command {} failed: {}", call.command, exception.what());
    }
}

// A thread for each call, and nobody waits for it. Workers spend their time waiting for the network, so in a pool a
// few stalled requests would hold up all others; and a download must not hold up the end of the process.
void serve_on_worker(const Command& command, Call call, Bridge::Reply reply)
{
    const auto shared_reply = std::make_shared<Bridge::Reply>(std::move(reply));
    try {
        std::thread([&command, shared_reply, own_call = std::move(call)] {
            (*shared_reply)(serve(command, own_call));
        }).detach();
    } catch (const std::system_error& error) {
        (*shared_reply)(fail("Command {} failed: {}", command.name, error.what()));
    }
}

} // namespace

Bridge::Bridge(
    App& app, std::span<const Command> commands, std::span<const std::string_view> held_events, Toolkit toolkit)
    : app_(app)
    , commands_(commands)
    , held_events_(held_events)
    , toolkit_(std::move(toolkit))
    , invoke_key_(random_hex(32))
{
}

std::string Bridge::client_script() const
{
    return replace_all(BRIDGE_CLIENT_SCRIPT, "{invoke key}", invoke_key_);
}

void Bridge::receive(std::string_view message, std::shared_ptr<Window> window, std::string_view page_url, Reply reply)
{
    // The key, the arguments and the name, a line each. The name comes last because it may hold anything.
    const auto key_end = message.find('\n');
    const auto arguments_end = message.find('\n', key_end + 1);
    if (arguments_end == std::string_view::npos || message.substr(0, key_end) != invoke_key_)
        return;

    Call call{
        .app = app_,
        .window = std::move(window),
        .command = std::string(message.substr(arguments_end + 1)),
        .arguments_json = std::string(message.substr(key_end + 1, arguments_end - key_end - 1)),
    };
    if (!has_origin(page_url, PLATFORM_ORIGIN) || !call.window->is_main())
        reply(not_allowed(call));
    else if (call.command.starts_with(HOST_OPERATION_PREFIX))
        serve_host_operation(call, std::move(reply));
    else
        dispatch(std::move(call), std::move(reply));
}

void Bridge::emit(std::string_view event, std::string payload_json)
{
    if (subscriptions_.contains(event))
        toolkit_.deliver_event(event, payload_json);
    else if (std::ranges::count(held_events_, event) > 0)
        held_payloads_[std::string(event)] = std::move(payload_json);
}

void Bridge::forget_subscriptions()
{
    subscriptions_.clear();
}

void Bridge::dispatch(Call call, Reply reply) const
{
    const auto command = std::ranges::find(commands_, call.command, &Command::name);
    if (command == commands_.end())
        reply(fail("Command {} not found", call.command));
    else if (command->thread == Command::Thread::Main)
        reply(serve(*command, call));
    else
        serve_on_worker(*command, std::move(call), std::move(reply));
}

void Bridge::serve_host_operation(const Call& call, Reply reply)
{
    if (call.command == "plugin:event|listen")
        reply(subscribe(call));
    else if (call.command == "plugin:dialog|open")
        open_file_dialog(call, std::move(reply));
    else if (call.command == "plugin:fs|stat")
        reply(describe_picked_file(call));
    else
        reply(not_allowed(call));
}

Result<std::string> Bridge::subscribe(const Call& call)
{
    const auto event = TRY(only_argument<std::string>(call, "event"));
    subscriptions_.insert(event);
    if (const auto held = held_payloads_.extract(event))
        toolkit_.deliver_event(event, held.mapped());
    return "null";
}

void Bridge::open_file_dialog(const Call& call, Reply reply)
{
    const auto options = only_argument<FileDialogOptions>(call, "options");
    if (!options)
        return reply(options.error());

    toolkit_.pick_files(*options,
        [this, multiple = options->multiple, answer = std::move(reply)](const std::vector<Path>& paths) mutable {
            std::vector<std::string> texts;
            for (const auto& path : paths)
                picked_paths_[texts.emplace_back(path_text(path))] = path;
            answer(texts.empty() ? "null" : multiple ? json::compact(texts) : json::compact(texts.front()));
        });
}

Result<std::string> Bridge::describe_picked_file(const Call& call) const
{
    const auto text = TRY(only_argument<std::string>(call, "path"));
    const auto picked = picked_paths_.find(text);
    if (picked == picked_paths_.end())
        return fail("forbidden path: {}", text);

    const bool folder = is_folder(picked->second);
    const uint64_t size = folder ? 0 : TRY(size_of_file(picked->second).context("Cannot read the size of {}", text));
    return json::compact(json::Object{{"isDirectory", folder}, {"isFile", !folder}, {"size", size}});
}

} // namespace velmora::host
