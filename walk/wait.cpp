/*
 * Scales seconds to milliseconds in float, rounds in double, and checks the result before the
 * sleeper is called.
 */
#include "walk/wait.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace wendaro {
namespace {

double round_half_to_even(double value)
{
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5) return lower + 1;
    if (fraction < 0.5) return lower;
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5, whose floor is -3,
    // gives -2.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

} // namespace

std::chrono::milliseconds wait_duration(const float& Seconds)
{
    constexpr float milliseconds_per_second = 1000.0F;
    const float product = Seconds * milliseconds_per_second;
    // Must precede the range test: NaN compares false with both limits and would reach the cast.
    if (!std::isfinite(product)) throw FloatingPointError("wait: the duration is not a finite number");
    const double rounded = round_half_to_even(product);
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        throw OverflowError("wait: the duration does not fit 32 bits of milliseconds");
    return std::chrono::milliseconds(static_cast<std::int32_t>(rounded));
}

void Wait(const float& Seconds, Sleeper& sleeper)
{
    sleeper.sleep(wait_duration(Seconds));
}

} // namespace wendaro
