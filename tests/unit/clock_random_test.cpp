/*
 * Draws 1,000 fractions after each of 100 reseeds and checks that each lies in [0, 1) on a grid of
 * 2^-24, and that together they come close to both ends.
 */
#include "platform/system/clock_random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wendaro {
namespace {

TEST(ClockRandom, DrawsExactSinglePrecisionFractionsBelowOne)
{
    ClockRandom random;
    float lowest = 1;
    float highest = 0;
    for (int step = 0; step < 100; ++step) {
        random.reseed();
        for (int i = 0; i < 1000; ++i) {
            const float r = random.draw();
            ASSERT_GE(r, 0.0F);
            ASSERT_LT(r, 1.0F);
            // Scaling by a power of two is exact here, so any fractional part comes from the draw
            // itself.
            const float scaled = r * 16'777'216.0F;
            ASSERT_EQ(scaled, std::floor(scaled)) << "not a multiple of 2^-24";
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
        }
    }
    EXPECT_LT(lowest, 0.01F);
    EXPECT_GT(highest, 0.99F);
}

} // namespace
} // namespace wendaro
