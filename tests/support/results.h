#pragma once

#include "common/result.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <source_location>
#include <stdexcept>

namespace velmora {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// The value of a step that has to succeed; its error ends the test.
template <typename T>
T must(Result<T> result, std::source_location where = std::source_location::current())
{
    if (!result.has_value())
        throw std::runtime_error(fmt::format("{}:{}: {}", where.file_name(), where.line(), result.error().text));
    return detail::take_value(result);
}

template <typename T>
std::string error_of(const Result<T>& result)
{
    return result.has_value() ? "(no error)" : result.error().text;
}

} // namespace velmora
