/*
 * Draws random fractions from an engine that reseed restarts from the clock's ticks.
 */
#include "platform/system/clock_random.h"

#include <chrono>

namespace wendaro {

void ClockRandom::reseed()
{
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    m_engine.seed(static_cast<std::mt19937::result_type>(ticks));
}

float ClockRandom::draw()
{
    constexpr unsigned fraction_bits = 24;
    // Keeps the top 24 of 32 bits: 0 to 16777215.
    const auto bits = m_engine() >> (32 - fraction_bits);
    return static_cast<float>(bits) / static_cast<float>(1U << fraction_bits);
}

} // namespace wendaro
