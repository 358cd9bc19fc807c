#pragma once

#include <fmt/core.h>

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace velmora {

// Errors are text. The wording is part of the interface: the page sorts failures by it.
struct Error {
    std::string text;

    bool operator==(const Error&) const = default;
};

template <typename... Args>
[[nodiscard]] Error fail(fmt::format_string<Args...> text, Args&&... args)
{
    return {fmt::format(text, std::forward<Args>(args)...)};
}

// A value or an Error. Both convert to it, so `return value;` and `return fail("…");` are all an operation needs.
template <typename T = void>
class [[nodiscard]] Result : public std::expected<T, Error> {
public:
    using std::expected<T, Error>::expected;

    Result(Error error)
        : std::expected<T, Error>(std::unexpect, std::move(error))
    {
    }

    // Names the step that failed: the error becomes "<step>: <cause>".
    template <typename... Args>
    Result context(fmt::format_string<Args...> step, Args&&... args) &&
    {
        if (!this->has_value())
            this->error().text.insert(0, fmt::format(step, std::forward<Args>(args)...) + ": ");
        return std::move(*this);
    }
};

// Drops a failure on purpose, where the reader can see it.
template <typename T>
void best_effort(const Result<T>&)
{
}

namespace detail {

template <typename T>
T take_value(Result<T>& result)
{
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace detail

} // namespace velmora

// Gives the value of a Result, or returns its error from the enclosing function.
// Keep it out of braced initialisers: GCC leaks the members already built when a statement expression returns.
#define TRY(...) VELMORA_TRY(VELMORA_JOIN(try_result_, __COUNTER__), __VA_ARGS__)

#define VELMORA_TRY(result, ...)                                                                                       \
    __extension__({                                                                                                    \
        auto result = (__VA_ARGS__); /* NOLINT(bugprone-macro-parentheses): a name, not an expression */               \
        if (!(result).has_value())                                                                                     \
            return std::move(result).error();                                                                          \
        ::velmora::detail::take_value(result);                                                                         \
    })
#define VELMORA_JOIN(a, b) VELMORA_JOIN_EXPANDED(a, b)
#define VELMORA_JOIN_EXPANDED(a, b) a##b
