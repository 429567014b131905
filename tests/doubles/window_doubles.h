// The pause and the random source for the tests of the real window: the
// pause is slept for real, so that the window draws meanwhile, but short.
#pragma once

#include "walk/platform.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace wendaro::testing {

// Says when it is pausing, for the main thread to look.
class ShortSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds) override
    {
        ++pauses_begun;
        pausing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(length_ms.load()));
        pausing = false;
    }

    std::atomic<int> length_ms = 150;
    std::atomic<bool> pausing = false;
    std::atomic<int> pauses_begun = 0;
};

// Draws the fractions in turn, the last one from then on: {0.999F} picks
// the newest candidate every time.
class RepeatingRandom final : public RandomSource {
public:
    explicit RepeatingRandom(std::vector<float> draws) : m_draws(std::move(draws)) {}
    void reseed() override {}
    float draw() override { return m_draws.size() > 1 ? take_first() : m_draws.front(); }

private:
    float take_first()
    {
        const float r = m_draws.front();
        m_draws.erase(m_draws.begin());
        return r;
    }

    std::vector<float> m_draws;
};

} // namespace wendaro::testing
