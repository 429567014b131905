/*
 * Checks that Wait hands the sleeper one pause in whole milliseconds, or throws without sleeping.
 */
#include "tests/doubles/memory_controls.h"
#include "walk/wait.h"

#include <gtest/gtest.h>

#include <limits>

namespace wendaro::testing {
namespace {

TEST(Wait, SleepsTheSecondsRoundedHalfToEven)
{
    struct Case {
        float seconds;
        long long milliseconds;
    } cases[] = {
        {1.0F, 1000}, {0.0625F, 62}, {0.1875F, 188}, {0.0F, 0}, {2.5F, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        RecordingSleeper sleeper;
        Wait(c.seconds, sleeper);
        ASSERT_EQ(sleeper.pauses.size(), 1U);
        EXPECT_EQ(sleeper.pauses[0].count(), c.milliseconds);
    }
}

TEST(Wait, FailsWithoutSleepingWhenTheDurationCannotBeHeld)
{
    RecordingSleeper sleeper;
    // This is 3,000,000,000 ms, more than a signed 32-bit integer holds.
    EXPECT_THROW(Wait(3e6F, sleeper), OverflowError);
    EXPECT_THROW(Wait(-3e6F, sleeper), OverflowError);
    EXPECT_THROW(Wait(std::numeric_limits<float>::max(), sleeper), FloatingPointError);
    EXPECT_THROW(Wait(std::numeric_limits<float>::quiet_NaN(), sleeper), FloatingPointError);
    EXPECT_TRUE(sleeper.pauses.empty());
}

} // namespace
} // namespace wendaro::testing
