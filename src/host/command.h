#pragma once

#include "host/app.h"
#include "json/json.h"

#include <optional>
#include <span>
#include <tuple>

// Turns an operation into a command. Its signature says how the arguments are read and how the reply is written:
//
//     sync("set_window_mode", set_window_mode, "mode")
//
// An App& or Window& parameter is handed in; every other one takes the next of the keys.
namespace velmora::host {

struct Call {
    App& app;
    std::shared_ptr<Window> window;
    std::string command;
    std::string arguments_json; // Empty when the page sent raw bytes.
};

struct Command {
    enum class Thread : uint8_t { Main, Worker };

    std::string_view name;
    Thread thread;
    std::function<Result<std::string>(const Call&)> serve; // Gives the reply as JSON.
};

// Reads the named arguments of one call, in the order of their keys.
class ArgumentReader {
public:
    ArgumentReader(const Call& call, std::span<const std::string_view> keys);

    template <typename T>
    Result<> read_next(T& target)
    {
        return read_next(json::detail::read<T>, &target, json::detail::is_a<T, std::optional>);
    }

private:
    Result<> read_next(json::ReadFunction read, void* target, bool optional);
    Result<> read_key(std::string_view key, json::ReadFunction read, void* target, bool optional) const;

    const Call& call_;
    std::span<const std::string_view> keys_;
    Result<json::Value> arguments_;
};

namespace detail {

// What keeps an argument alive while the operation looks at it.
template <typename T>
struct Owned : std::type_identity<T> {};
template <>
struct Owned<std::string_view> : std::type_identity<std::string> {};
template <>
struct Owned<ByteView> : std::type_identity<Bytes> {};
template <>
struct Owned<Path> : std::type_identity<std::string> {};
template <typename T>
struct Owned<std::optional<T>> : std::type_identity<std::optional<typename Owned<T>::type>> {};

template <typename T>
concept Injected = std::same_as<T, App> || std::same_as<T, Window>;

template <typename T>
struct Argument {
    typename Owned<T>::type value{};

    Result<> read(ArgumentReader& reader) { return reader.read_next(value); }
    auto&& get(const Call&) { return std::move(value); }
};

template <Injected T>
struct Argument<T> {
    Result<> read(ArgumentReader&) { return {}; }

    T& get(const Call& call)
    {
        if constexpr (std::same_as<T, App>)
            return call.app;
        else
            return *call.window;
    }
};

// Stops at the first that is wrong.
Result<> read_all([[maybe_unused]] ArgumentReader& reader, auto&... arguments)
{
    Result<> outcome;
    std::ignore = ((outcome = arguments.read(reader)) && ...);
    return outcome;
}

template <typename T>
Result<std::string> to_reply(const T& value)
{
    return json::compact(value);
}

template <typename T>
Result<std::string> to_reply(const Result<T>& result)
{
    if (!result)
        return result.error();
    if constexpr (std::is_void_v<T>)
        return "null";
    else
        return json::compact(*result);
}

template <typename Answer, typename... Parameters, typename... Keys>
Command command(std::string_view name, Command::Thread thread, Answer (*operation)(Parameters...), Keys... keys)
{
    constexpr size_t INJECTED = (size_t{Injected<std::remove_cvref_t<Parameters>>} + ... + 0);
    static_assert(sizeof...(Keys) + INJECTED == sizeof...(Parameters), "Name one key for each argument.");

    const auto serve = [operation, names = std::array<std::string_view, sizeof...(Keys)>{keys...}](const Call& call) {
        const auto read_and_run = [&](auto... arguments) -> Result<std::string> {
            ArgumentReader reader(call, names);
            TRY(read_all(reader, arguments...));
            return to_reply(operation(arguments.get(call)...));
        };
        return read_and_run(Argument<std::remove_cvref_t<Parameters>>{}...);
    };
    return {name, thread, serve};
}

} // namespace detail

// On the main thread: windows and other commands wait for it.
Command sync(std::string_view name, auto* operation, auto... keys)
{
    return detail::command(name, Command::Thread::Main, operation, keys...);
}

// On a worker, side by side with everything else.
Command async(std::string_view name, auto* operation, auto... keys)
{
    return detail::command(name, Command::Thread::Worker, operation, keys...);
}

} // namespace velmora::host
