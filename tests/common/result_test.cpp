/*
 * Checks that errors travel through TRY and that a guarded value is refused once a holder has
 * thrown. The boxed number can be moved but not copied, so TRY has to hand it on by moving.
 */
#include "common/result.h"

#include "common/guarded.h"
#include "support/results.h"

#include <memory>

namespace velmora {
namespace {

Result<std::unique_ptr<int>> boxed(int number)
{
    if (number < 0)
        return fail("{} is negative", number);
    return std::make_unique<int>(number);
}

Result<int> sum(int a, int b)
{
    const auto first = TRY(boxed(a).context("Cannot box {}", "the first"));
    // This call has no context, so its error arrives without a prefix.
    return *first + *TRY(boxed(*TRY(boxed(b))));
}

TEST(Result, TryGivesTheValueOrLeavesWithTheError)
{
    EXPECT_EQ(must(sum(1, 2)), 3);
    EXPECT_EQ(error_of(sum(-1, -2)), "Cannot box the first: -1 is negative");
    EXPECT_EQ(error_of(sum(1, -2)), "-2 is negative");
}

TEST(Guarded, StaysUnusableAfterAHolderFailed)
{
    Guarded<int> counter;
    ++*counter.lock();
    EXPECT_EQ(*counter.lock(), 1);

    const auto fail_while_holding = [&] {
        const auto access = counter.lock();
        throw std::runtime_error("half way");
    };
    EXPECT_THROW(fail_while_holding(), std::runtime_error);
    EXPECT_FALSE(counter.lock());
}

} // namespace
} // namespace velmora
