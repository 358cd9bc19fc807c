#include "os/thread.h"

#include "support/results.h"

#include <gmock/gmock.h>
#include <pthread.h>

#include <limits>

namespace velmora::os {
namespace {

using testing::HasSubstr;

TEST(OwnThread, RunsTheWorkOnAStackOfThatSizeAndWaitsForIt)
{
    constexpr std::size_t EIGHT_MIB = 8 * 1024 * 1024;
    const auto caller = pthread_self();
    bool elsewhere = false;
    std::size_t stack = 0;
    char name[16] = {};
    must(run_on_own_thread("stack-probe", EIGHT_MIB, [&] {
        elsewhere = !pthread_equal(pthread_self(), caller);
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        pthread_getname_np(pthread_self(), name, sizeof name);
    }));
    EXPECT_TRUE(elsewhere);
    EXPECT_GE(stack, EIGHT_MIB);
    EXPECT_STREQ(name, "stack-probe");
}

TEST(OwnThread, ThatCannotStartRunsNothingAndSaysWhy)
{
    bool ran = false;
    const auto outcome =
        run_on_own_thread("too-large", std::numeric_limits<std::size_t>::max() / 2, [&] { ran = true; });
    EXPECT_THAT(error_of(outcome), HasSubstr("(os error"));
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace velmora::os
