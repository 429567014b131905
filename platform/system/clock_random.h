#pragma once

#include "walk/platform.h"

#include <random>

namespace wendaro {

// A Mersenne Twister reseeded from the high-resolution clock. Fractions are
// made from 24 random bits, so that they are exact in single precision and
// strictly below 1.
class ClockRandom final : public RandomSource {
public:
    void reseed() override;
    float draw() override;

private:
    std::mt19937 m_engine;
};

} // namespace wendaro
